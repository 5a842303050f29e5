// The queue: what goes in through push and pushVstMidiEvent comes out of pop in order, a full
// queue refuses without changing, and a drained one keeps handing out its last entry.
#include "host/EventList.h"
#include "tests/midi/RecordingMidiMsg.h"
#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

// Entries compare and print as (deltaFrames, word).
bool operator==(const MidiMsgEntry& left, const MidiMsgEntry& right)
{
    return left.deltaFrames == right.deltaFrames && left.message.word() == right.message.word();
}

void PrintTo(const MidiMsgEntry& entry, std::ostream* out)
{
    *out << callText("entry", entry.deltaFrames, Hex{entry.message.word()});
}

namespace
{
MidiMsgEntry entry(int32 deltaFrames, uint32 word)
{
    return {deltaFrames, PackedMidiMsg::fromWord(word)};
}

const MidiMsgEntry kEmptyEntry = entry(0, 0);

// The i-th of a run of distinct entries: offset i, a note-on whose bytes also carry i.
MidiMsgEntry numbered(int32 i)
{
    return entry(i, 0x01000090 | (static_cast<uint32>(i) << 16));
}

void pushNumbered(CMidiMsg& queue, int32 howMany)
{
    for (int32 i = 0; i < howMany; ++i)
        queue.push(numbered(i).deltaFrames, numbered(i).message);
}

void popTimes(CMidiMsg& queue, int32 howMany)
{
    for (int32 i = 0; i < howMany; ++i)
        queue.pop();
}

std::vector<MidiMsgEntry> numberedRun(int32 howMany)
{
    std::vector<MidiMsgEntry> run;
    for (int32 i = 0; i < howMany; ++i)
        run.push_back(numbered(i));
    return run;
}

// A host MIDI event as our host builds it, with the given offset and bytes. It lives as long
// as `list`.
VstMidiEvent* hostMidiEvent(EventList& list, VstInt32 deltaFrames, uint8 status, uint8 data1,
                            uint8 data2)
{
    list.clear();
    list.addMidi(deltaFrames, status, data1, data2);
    return reinterpret_cast<VstMidiEvent*>(list.events()->events[0]);
}

int32 pushEvent(CMidiMsg& queue, VstInt32 deltaFrames, uint8 status, uint8 data1, uint8 data2)
{
    EventList list;
    return queue.pushVstMidiEvent(hostMidiEvent(list, deltaFrames, status, data1, data2));
}

struct QueueCase
{
    const char* name;
    void (*arrange)(CMidiMsg& queue); // applied to a freshly built queue
    int32 count;                      // getCount() afterwards
    int32 peek;                       // peekDeltaFrames() afterwards
    std::vector<MidiMsgEntry> pops;   // what the pops that follow return, in order
    int32 countAfterPops;
};

void PrintTo(const QueueCase& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<MidiMsgEntry> withRepeatedLast(std::vector<MidiMsgEntry> run)
{
    run.push_back(run.back());
    return run;
}

const QueueCase kQueueCases[] = {
    {"FreshQueueHandsOutZeros", [](CMidiMsg&) {}, 0, 0, {kEmptyEntry, kEmptyEntry}, 0},
    {"ClearEmptiesAndZeroes",
     [](CMidiMsg& queue)
     {
         pushNumbered(queue, 3);
         queue.pop();
         queue.clear();
     },
     0,
     0,
     {kEmptyEntry, kEmptyEntry, kEmptyEntry},
     0},
    {"EntriesComeOutInPushOrder",
     [](CMidiMsg& queue)
     {
         queue.push(5, PackedMidiMsg::fromWord(0x643C0090));
         queue.push(7, PackedMidiMsg::fromWord(0x003C0080));
         queue.push(7, PackedMidiMsg::fromWord(0x000008F0));
     },
     3,
     5,
     {entry(5, 0x643C0090), entry(7, 0x003C0080), entry(7, 0x000008F0), kEmptyEntry},
     0},
    // A pop on an empty queue still moves the read position, so a push after it (outside the
    // fill-then-drain cycle) is not what the next pop returns.
    {"PopOnClearedQueueStillAdvances",
     [](CMidiMsg& queue)
     {
         queue.pop();
         queue.push(5, PackedMidiMsg::fromWord(0x643C0090));
     },
     1,
     0,
     {kEmptyEntry},
     0},
    {"RefusedPushLeavesTheFullQueueAsItWas",
     [](CMidiMsg& queue)
     {
         pushNumbered(queue, CMidiMsg::kQueueCapacity);
         queue.push(999, PackedMidiMsg::fromWord(0x7F7F7F90));
     },
     CMidiMsg::kQueueCapacity, 0, withRepeatedLast(numberedRun(CMidiMsg::kQueueCapacity)), 0},
    {"DrainedQueueRepeatsItsLastEntry",
     [](CMidiMsg& queue)
     {
         pushNumbered(queue, CMidiMsg::kQueueCapacity);
         popTimes(queue, CMidiMsg::kQueueCapacity);
     },
     0,
     CMidiMsg::kQueueCapacity - 1,
     {numbered(CMidiMsg::kQueueCapacity - 1), numbered(CMidiMsg::kQueueCapacity - 1)},
     0},
    {"PopsBeyondTheEndStayOnTheLastEntry",
     [](CMidiMsg& queue)
     {
         pushNumbered(queue, CMidiMsg::kQueueCapacity);
         popTimes(queue, 1000);
     },
     0,
     CMidiMsg::kQueueCapacity - 1,
     {numbered(CMidiMsg::kQueueCapacity - 1)},
     0},
    {"OffsetsAreKeptAsReceived",
     [](CMidiMsg& queue)
     {
         queue.push(INT_MIN, PackedMidiMsg::fromWord(0x643C0090));
         queue.push(-1, PackedMidiMsg::fromWord(0x643C0090));
         queue.push(INT_MAX, PackedMidiMsg::fromWord(0x643C0090));
     },
     3,
     INT_MIN,
     {entry(INT_MIN, 0x643C0090), entry(-1, 0x643C0090), entry(INT_MAX, 0x643C0090)},
     0},

    // Packing of host events: status, data 1 and data 2 into bits 0-7, 8-15, 16-23 and 24-31.
    {"HostEventPacksIntoOneWord",
     [](CMidiMsg& queue) { pushEvent(queue, 17, 0x93, 0x3C, 0x64); },
     1,
     17,
     {entry(17, 0x643C0390)},
     0},
    // Type 0xF0, channel 0x08: the low nibble of a system status is kept in `channel`.
    {"SystemStatusSplitsIntoTypeAndChannel",
     [](CMidiMsg& queue) { pushEvent(queue, 0, 0xF8, 0, 0); },
     1,
     0,
     {entry(0, 0x000008F0)},
     0},
    {"HighDataBytesFillOnlyTheirOwnByte",
     [](CMidiMsg& queue) { pushEvent(queue, 3, 0x90, 0x80, 0xFF); },
     1,
     3,
     {entry(3, 0xFF800090)},
     0},
    {"OtherEventFieldsAreNotRead",
     [](CMidiMsg& queue)
     {
         EventList list;
         VstMidiEvent* event = hostMidiEvent(list, -3, 0xB1, 0x07, 0x64);
         event->type = kVstSysExType;
         event->byteSize = 0;
         event->flags = -1;
         event->noteLength = -1;
         event->noteOffset = -1;
         event->midiData[3] = static_cast<char>(0xFF);
         event->detune = static_cast<char>(0xFF);
         event->noteOffVelocity = static_cast<char>(0xFF);
         queue.pushVstMidiEvent(event);
     },
     1,
     -3,
     {entry(-3, 0x640701B0)},
     0},
};

class QueueTable : public testing::TestWithParam<QueueCase>
{
};

TEST_P(QueueTable, HandsOutWhatItHolds)
{
    const QueueCase& queueCase = GetParam();
    RecordingMidiMsg queue;
    queueCase.arrange(queue);
    EXPECT_EQ(queue.getCount(), queueCase.count);
    EXPECT_EQ(queue.peekDeltaFrames(), queueCase.peek);
    std::vector<MidiMsgEntry> popped;
    for (std::size_t i = 0; i < queueCase.pops.size(); ++i)
        popped.push_back(queue.pop());
    EXPECT_EQ(popped, queueCase.pops);
    EXPECT_EQ(queue.getCount(), queueCase.countAfterPops);
}

INSTANTIATE_TEST_SUITE_P(Queue, QueueTable, testing::ValuesIn(kQueueCases), RowName());

TEST(Queue, PushesSucceedUntil255ThenRefuse)
{
    RecordingMidiMsg queue;
    for (int32 i = 0; i < CMidiMsg::kQueueCapacity; ++i)
        ASSERT_EQ(queue.push(i, numbered(i).message), 1) << "push " << i;
    EXPECT_EQ(queue.push(CMidiMsg::kQueueCapacity, numbered(CMidiMsg::kQueueCapacity).message), 0);
    EXPECT_EQ(pushEvent(queue, CMidiMsg::kQueueCapacity, 0x90, 60, 100), 0);
    EXPECT_EQ(queue.getCount(), 255);
}

// Each call the base makes between its own operations is virtual: the recorder's override is
// the one reached, and the record shows it.
struct VirtualCallCase
{
    const char* name;
    void (*act)(RecordingMidiMsg& queue);
    std::vector<std::string> calls;
};

void PrintTo(const VirtualCallCase& row, std::ostream* out)
{
    *out << row.name;
}

const VirtualCallCase kVirtualCallCases[] = {
    {"PushVstMidiEventPushesThroughPush",
     [](RecordingMidiMsg& queue) { pushEvent(queue, 17, 0x93, 0x3C, 0x64); },
     {"pushVstMidiEvent(17)", "push(17,0x643C0390)"}},
    {"DispatchNextPopsAndDispatchesTheEntry",
     [](RecordingMidiMsg& queue)
     {
         queue.CMidiMsg::push(17, PackedMidiMsg::fromWord(0x643C0390));
         queue.dispatchNext();
     },
     {"dispatchNext()", "pop()", "dispatchMessage(17,0x643C0390)", "onNoteOn(3,60,100)"}},
    // A cleared entry holds message 0, which is no status: nothing beyond the decoder is called.
    {"DispatchNextOnClearedQueueDispatchesAnEmptyEntry",
     [](RecordingMidiMsg& queue) { queue.dispatchNext(); },
     {"dispatchNext()", "pop()", "dispatchMessage(0,0x00000000)"}},
    {"DispatchNextOnDrainedQueueDispatchesTheLastEntryAgain",
     [](RecordingMidiMsg& queue)
     {
         for (int32 i = 0; i < CMidiMsg::kQueueCapacity; ++i)
             queue.CMidiMsg::push(i, PackedMidiMsg::fromWord(0x000008F0));
         for (int32 i = 0; i < CMidiMsg::kQueueCapacity; ++i)
             queue.CMidiMsg::pop();
         queue.dispatchNext();
     },
     {"dispatchNext()", "pop()", "dispatchMessage(254,0x000008F0)", "onSystemMessage(248,0,0)",
      "onTimingClock()"}},
};

class VirtualCallTable : public testing::TestWithParam<VirtualCallCase>
{
};

TEST_P(VirtualCallTable, ReachTheOverrides)
{
    RecordingMidiMsg queue;
    GetParam().act(queue);
    EXPECT_EQ(queue.calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Queue, VirtualCallTable, testing::ValuesIn(kVirtualCallCases), RowName());
} // namespace
