#include "tests/support/GuardedBuffer.h"

#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
std::size_t pageBytes()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void protect(void* start, std::size_t bytes, int access)
{
    if (mprotect(start, bytes, access) != 0)
        throw std::runtime_error("mprotect failed for a guarded buffer");
}
} // namespace

GuardedMemory::GuardedMemory(std::size_t size, GuardedEdge edge)
{
    const std::size_t page = pageBytes();
    // At least one data page, so that even an empty buffer has an address to hand out.
    dataPages = size == 0 ? 1 : (size + page - 1) / page;
    mappingBytes = (dataPages + 2) * page;
    void* mapped = mmap(nullptr, mappingBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::runtime_error("mmap failed for a guarded buffer");
    mapping = static_cast<char*>(mapped);
    char* const dataStart = mapping + page;
    protect(dataStart, dataPages * page, PROT_READ | PROT_WRITE);
    if (edge == GuardedEdge::start)
    {
        bytes = dataStart;
        return;
    }
    // The page end is aligned for any type and an array's size is a multiple of its element's
    // alignment, so the array's start is aligned too.
    bytes = dataStart + dataPages * page - size;
}

GuardedMemory::~GuardedMemory()
{
    munmap(mapping, mappingBytes);
}

void GuardedMemory::makeReadOnly()
{
    protect(mapping + pageBytes(), dataPages * pageBytes(), PROT_READ);
}
