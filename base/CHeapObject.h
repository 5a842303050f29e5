// A base for the objects a plug-in binary makes for its host: the instrument, and each format
// wrapper's instance.
#pragma once

#include <cstdlib>
#include <new>

// What `new` and `delete` do for a class derived from this:
// - `new (std::nothrow) Derived(...)` takes the C heap and answers null when it is full, instead
//   of throwing, so the binary carries none of the C++ runtime's exception machinery;
// - a plain `new` does not compile, since only that form exists;
// - `delete` frees it.
// The global placement form, `::new (storage) Derived(...)`, builds one in storage of its
// owner's instead (the bridge's instrument); it is ended by its destructor, never by `delete`.
class CHeapObject
{
public:
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept
    {
        return std::malloc(size);
    }
    static void operator delete(void* memory) noexcept { std::free(memory); }
};
