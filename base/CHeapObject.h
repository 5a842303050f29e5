// A base for the objects a plug-in binary makes for its host: the instrument, and each format
// wrapper's instance.
#pragma once

#include <cstdlib>
#include <new>

// Objects of a class derived from this live on the C heap: a failed allocation answers null
// instead of throwing, and the binary carries none of the C++ runtime's exception machinery.
// Only this form exists, so `new (std::nothrow) Derived(...)` is the one way to make an object; a
// plain `new` does not compile. `delete` frees it.
class CHeapObject
{
public:
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept
    {
        return std::malloc(size);
    }
    static void operator delete(void* memory) noexcept { std::free(memory); }
};
