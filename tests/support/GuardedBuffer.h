// Host buffers placed against inaccessible pages, so that a plug-in reading or writing one
// element before or after a buffer faults at that instruction instead of quietly touching a
// neighbour.
#pragma once

#include <cstddef>

// Which end of the buffer touches its guard page. A page holds more than most buffers, so only
// one end can touch one; tests that care about both run once with each.
enum class GuardedEdge
{
    start, // the element before the first one is inaccessible
    end,   // the element after the last one is inaccessible
};

// Raw bytes between two inaccessible pages, with one end touching its page.
class GuardedMemory
{
public:
    GuardedMemory(std::size_t bytes, GuardedEdge edge);
    ~GuardedMemory();

    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    void* data() const { return bytes; }
    // From now on any write faults too, as for a host's buffer the plug-in must leave alone.
    void makeReadOnly();

private:
    char* mapping = nullptr;
    std::size_t mappingBytes = 0;
    std::size_t dataPages = 0;
    void* bytes = nullptr;
};

template <typename T> class GuardedBuffer
{
public:
    GuardedBuffer(std::size_t count, GuardedEdge edge)
        : memory(count * sizeof(T), edge), elements(count)
    {
    }

    T* data() const { return static_cast<T*>(memory.data()); }
    std::size_t size() const { return elements; }
    T& operator[](std::size_t i) const { return data()[i]; }
    T* begin() const { return data(); }
    T* end() const { return data() + elements; }
    void makeReadOnly() { memory.makeReadOnly(); }

private:
    GuardedMemory memory;
    std::size_t elements;
};
