// This executable's own allocation and release functions, which count their calls while a
// HeapCallCounter has entered the real-time path. A plug-in takes malloc and free from the
// process's global scope, where an executable's own definitions come first, so its calls are
// counted whatever C++ runtime it carries inside.
#include "tests/validator/HeapCallCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

extern "C"
{
    // glibc's own allocator, under the names it exports for allocators layered on top of it.
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* memory, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* memory);
}

namespace
{
std::atomic<bool> counting{false};
std::atomic<long> heapCalls{0};

void noteHeapCall()
{
    if (counting.load(std::memory_order_relaxed))
        heapCalls.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
    void* malloc(std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_calloc(count, size);
    }

    void* realloc(void* memory, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_realloc(memory, size);
    }

    void free(void* memory) noexcept
    {
        noteHeapCall();
        __libc_free(memory);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        void* aligned = __libc_memalign(alignment, size);
        if (aligned == nullptr)
            return ENOMEM;
        *memory = aligned;
        return 0;
    }
}

// The C++ runtime routes its other forms of new and delete through these.
void* operator new(std::size_t size)
{
    noteHeapCall();
    if (void* memory = __libc_malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    noteHeapCall();
    __libc_free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

void HeapCallCounter::enter()
{
    counting = true;
}

void HeapCallCounter::leave()
{
    counting = false;
}

long HeapCallCounter::calls() const
{
    return heapCalls;
}
