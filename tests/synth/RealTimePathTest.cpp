// The real-time path allocates nothing: every C++ allocation of this program is counted, and
// none may happen inside processEvents or processReplacing. A program of its own, since it
// replaces the global operator new.
#include "tests/synth/QuelborTestKit.h"

#include <cstdlib>
#include <new>

namespace
{
int allocationCount = 0;
} // namespace

void* operator new(std::size_t size)
{
    ++allocationCount;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace
{
// A full queue's worth of notes and more, with sysex among them, at offsets across the block.
EventList busyBlock()
{
    EventList list;
    for (int k = 0; k < 300; ++k)
    {
        list.addMidi(k, kMidiNoteOn, static_cast<unsigned char>(40 + k % 16), 100);
        list.addMidi(k, kMidiNoteOff, static_cast<unsigned char>(40 + (k + 8) % 16), 0);
        if (k % 50 == 0)
            list.addSysex(k, {'\xF0', '\x7D', '\xF7'});
    }
    return list;
}

TEST(RealTimePath, AllocatesNothing)
{
    InspectableQuelbor instrument;
    EventList list = busyBlock();
    VstEvents* events = list.events();
    GuardedBuffers buffers(512);

    const int before = allocationCount;
    for (int block = 0; block < 4; ++block)
    {
        instrument.processEvents(events);
        instrument.processReplacing(buffers.inputs(), buffers.outputs(), 512);
        instrument.processReplacing(buffers.inputs(), buffers.outputs(), 512);
    }
    instrument.processEvents(nullptr);
    instrument.processReplacing(buffers.inputs(), buffers.outputs(), 512);
    const int during = allocationCount - before;

    EXPECT_EQ(during, 0);
    EXPECT_GT(allocationCount, 0) << "the counting operator new is not the one in use";
}
} // namespace
