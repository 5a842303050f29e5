/*
 * Maps whole pages that start out inaccessible, then opens all but the first and last for reading
 * and writing. The constructor places the buffer in the opened pages so that the chosen end meets
 * a closed one, makeReadOnly later withdraws write access, and the destructor gives the mapping
 * back. The system calls sit behind four functions with the same signatures on Windows and
 * elsewhere, so the class itself is the same on both.
 */
#include "tests/support/GuardedBuffer.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace
{
enum class Access
{
    none,
    read,
    readWrite,
};

#if defined(_WIN32)
std::size_t pageBytes()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwPageSize;
}

char* mapInaccessible(std::size_t bytes)
{
    return static_cast<char*>(
        VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
}

bool setAccess(void* start, std::size_t bytes, Access access)
{
    const DWORD protection = access == Access::none   ? PAGE_NOACCESS
                             : access == Access::read ? PAGE_READONLY
                                                      : PAGE_READWRITE;
    // VirtualProtect fails without a place to store the old protection, so it is passed though
    // nothing reads it.
    DWORD previous;
    return VirtualProtect(start, bytes, protection, &previous) != 0;
}

void unmap(char* mapping, std::size_t)
{
    // MEM_RELEASE demands a size of 0 and frees the whole reservation, so the byte count goes
    // unused here.
    VirtualFree(mapping, 0, MEM_RELEASE);
}
#else
std::size_t pageBytes()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

char* mapInaccessible(std::size_t bytes)
{
    void* mapped = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, not null; translating it lets the constructor test for
    // one value on every platform.
    return mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
}

bool setAccess(void* start, std::size_t bytes, Access access)
{
    const int protection = access == Access::none   ? PROT_NONE
                           : access == Access::read ? PROT_READ
                                                    : PROT_READ | PROT_WRITE;
    return mprotect(start, bytes, protection) == 0;
}

void unmap(char* mapping, std::size_t bytes)
{
    munmap(mapping, bytes);
}
#endif

void protect(void* start, std::size_t bytes, Access access)
{
    if (!setAccess(start, bytes, access))
        throw std::runtime_error("could not protect the pages of a guarded buffer");
}
} // namespace

GuardedMemory::GuardedMemory(std::size_t size, GuardedEdge edge)
{
    const std::size_t page = pageBytes();
    // At least one data page, so that even an empty buffer has an address to hand out.
    dataPages = size == 0 ? 1 : (size + page - 1) / page;
    // With 4096-byte pages, a 2048-byte buffer takes one data page and three mapped pages. Guarded
    // at its end, it starts 2048 bytes into the data page; an empty one then points at the guard
    // page itself.
    mappingBytes = (dataPages + 2) * page;
    mapping = mapInaccessible(mappingBytes);
    if (mapping == nullptr)
        throw std::runtime_error("could not map a guarded buffer");
    char* const dataStart = mapping + page;
    protect(dataStart, dataPages * page, Access::readWrite);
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
    unmap(mapping, mappingBytes);
}

void GuardedMemory::makeReadOnly()
{
    // Protection works on whole pages, so this covers the unused part of the data pages too, and
    // the guard pages stay inaccessible.
    protect(mapping + pageBytes(), dataPages * pageBytes(), Access::read);
}
