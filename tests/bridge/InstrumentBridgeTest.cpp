#include "bridge/InstrumentBridge.h"
#include "tests/support/HostEvents.h"
#include "tests/support/RecordedEvents.h"
#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"
#include "vst/AudioEffectX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// The row sizes below are chosen around this limit: 300 messages need two lists (255 and 45), and
// 600 need three (255, 255 and 90).
constexpr int kPerCall = InstrumentBridge::kEventsPerCall;
static_assert(kPerCall == 255, "the most events a call takes, as the README and the manual say");

// What the recording instrument saw, one line a call, while the bridge under test held it: the
// bridge's factory takes no context, so the record is shared.
std::vector<std::string> gCalls;
// The block's own buffers, so that each processReplacing says where in the block it writes.
const float* gBlockStart[2] = {nullptr, nullptr};

// Records each event list (tests/support/RecordedEvents.h) and each processReplacing as
// "process FRAMES at FRAME", the frame of the block where its outputs begin; writes nothing.
class RecordingInstrument : public AudioEffectX
{
public:
    explicit RecordingInstrument(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, 0)
    {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing();
    }

    VstInt32 processEvents(VstEvents* events) override
    {
        gCalls.push_back(recordedList(*events));
        return 1;
    }

    void processReplacing(float**, float** outputs, VstInt32 frames) override
    {
        // Pointer differences count in floats, so they are frames of the block. The right channel
        // is named only when its offset differs, so an expected "process 257 at 255" also requires
        // both channels to have advanced by 255.
        const std::ptrdiff_t left = outputs[0] - gBlockStart[0];
        const std::ptrdiff_t right = outputs[1] - gBlockStart[1];
        gCalls.push_back("process " + std::to_string(frames) + " at " + std::to_string(left) +
                         (left == right ? "" : " (right at " + std::to_string(right) + ")"));
    }
};

static_assert(sizeof(RecordingInstrument) <= InstrumentBridge::kInstrumentBytes &&
                  alignof(RecordingInstrument) <= InstrumentBridge::kInstrumentAlignment,
              "the bridge's storage holds the recording instrument");

AudioEffect* makeRecordingInstrument(void* storage, audioMasterCallback audioMaster)
{
    return ::new (storage) RecordingInstrument(audioMaster);
}

// One block: its frames, and the messages added to it in order, each at its frame there.
struct Block
{
    std::int64_t frames;
    // Frames count from the block's start and may be negative, out of order or past its end;
    // several rows rely on that.
    std::vector<TimedEvent> messages;
};

// Hands each message over as its bytes.
void addBytes(InstrumentBridge& bridge, const TimedEvent& message)
{
    bridge.addMidi(message.frame, message.bytes.data(),
                   static_cast<std::uint32_t>(message.bytes.size()));
}

// Plays `blocks` through the bridge, each message handed over by `add(bridge, message)`; returns
// both outputs of every block, one after the other.
template <typename Add>
std::vector<float> play(InstrumentBridge& bridge, const std::vector<Block>& blocks, Add add)
{
    std::vector<float> heard;
    for (const Block& block : blocks)
    {
        // The buffers start as zeros and must live until endBlock returns, because the instrument
        // is given pointers into them. gBlockStart is set before beginBlock so that a call made at
        // any point in the block is measured from the right start.
        std::vector<float> left(static_cast<std::size_t>(block.frames));
        std::vector<float> right(left.size());
        gBlockStart[0] = left.data();
        gBlockStart[1] = right.data();
        bridge.beginBlock(left.data(), right.data(), block.frames);
        for (const TimedEvent& message : block.messages)
            add(bridge, message);
        bridge.endBlock();
        heard.insert(heard.end(), left.begin(), left.end());
        heard.insert(heard.end(), right.begin(), right.end());
    }
    return heard;
}

// One row: the blocks played and the exact calls expected. Event frames count from the start of
// the part being rendered, while "process" positions count from the start of the block. "0:903C64"
// is a note-on for note 60 (3C) at velocity 100 (64) on frame 0 of its part.
struct HandoverCase
{
    const char* name;
    std::vector<Block> blocks;
    std::vector<std::string> calls;
};

// GoogleTest finds this overload by argument type and prints the row's name in a failure instead
// of its contents.
void PrintTo(const HandoverCase& row, std::ostream* out)
{
    *out << row.name;
}

// Four bytes, one more than a note message has; the row that uses it expects no trace of it in the
// list.
const TimedEvent kOverlong = {3, {0x90, 60, 100, 0}};

// A full list forces a split at the frame of the next message. With 300 messages on frames 0 to
// 299, the first 255 go out and 255 frames are rendered; the message at frame 255 then opens a new
// part as its frame 0, and 512 - 255 = 257 frames remain. When that next message shares the part's
// first frame, the split renders 0 frames, which still lets the instrument take the full list
// before another arrives.
const std::vector<HandoverCase> kHandoverCases = {
    {"NoEventsOneCallForTheBlock", {{64, {}}}, {"process 64 at 0"}},
    {"EventsInOrderInOneList",
     {{64, {noteOn(0, 60), noteOff(10, 60), noteOn(63, 61)}}},
     {"events 0:903C64 10:803C40 63:903D64", "process 64 at 0"}},
    {"SeveralOnOneFrameKeepTheirOrder",
     {{64, {noteOn(5, 62), noteOn(5, 60), noteOn(5, 61)}}},
     {"events 5:903E64 5:903C64 5:903D64", "process 64 at 0"}},
    {"ShortMessagesFilledWithZeros",
     {{64, {{1, {0xF8}}, {2, {0xC0, 5}}}}},
     {"events 1:F80000 2:C00500", "process 64 at 0"}},
    {"MoreThanACallTakesAtDistinctFramesSplitsTheBlockThere",
     {{512, numberedRun(0, 300, fromFrame(0))}},
     {numberedList(0, kPerCall, fromFrame(0)), "process 255 at 0",
      numberedList(kPerCall, 300 - kPerCall, fromFrame(-kPerCall)), "process 257 at 255"}},
    {"MoreThanACallTakesOnTheFirstFrameGiveCallsOfNoFrames",
     {{64, numberedRun(0, 300, onFrame(0))}},
     {numberedList(0, kPerCall, onFrame(0)), "process 0 at 0",
      numberedList(kPerCall, 300 - kPerCall, onFrame(0)), "process 64 at 0"}},
    {"MoreThanTwoCallsTakeOnOneFrameInsideTheBlock",
     {{64, numberedRun(0, 600, onFrame(10))}},
     {numberedList(0, kPerCall, onFrame(10)), "process 10 at 0",
      numberedList(kPerCall, kPerCall, onFrame(0)), "process 0 at 10",
      numberedList(2 * kPerCall, 600 - 2 * kPerCall, onFrame(0)), "process 54 at 10"}},
    {"AnEventEarlierThanTheOneBeforeIsTakenAtThatOnesFrame",
     {{64, {noteOn(20, 60), noteOn(5, 61), noteOn(30, 62)}}},
     {"events 20:903C64 20:903D64 30:903E64", "process 64 at 0"}},
    {"AnEventEarlierThanThePartsStartIsTakenAtItsStart",
     {{512, joined(numberedRun(0, kPerCall + 1, fromFrame(0)), {noteOn(100, 60)})}},
     {numberedList(0, kPerCall, fromFrame(0)), "process 255 at 0",
      "events " + recordedEvent(numbered(kPerCall, 0)) + " " + recordedEvent(noteOn(0, 60)),
      "process 257 at 255"}},
    {"AnEventBeforeTheBlockIsTakenAtItsStart",
     {{64, {noteOn(-3, 60)}}},
     {"events 0:903C64", "process 64 at 0"}},
    {"AnEventPastTheEndIsTakenAtTheEnd",
     {{64, {noteOn(10, 60), noteOn(64, 61), noteOn(1000, 62)}}},
     {"events 10:903C64 64:903D64 64:903E64", "process 64 at 0"}},
    {"EachBlockStartsItsOwnOrder",
     {{64, {noteOn(50, 60)}}, {64, {noteOn(10, 61)}}},
     {"events 50:903C64", "process 64 at 0", "events 10:903D64", "process 64 at 0"}},
    {"ABlockOfNoFramesAppliesItsEvents",
     {{0, {noteOn(0, 60), noteOn(5, 61)}}},
     {"events 0:903C64 0:903D64", "process 0 at 0"}},
    {"ABlockOfNoFramesWithoutEvents", {{0, {}}}, {"process 0 at 0"}},
    {"SysexEmptyAndOverlongMessagesSkipped",
     {{64, {sysex(1), {2, {}}, kOverlong, {4, {0xF0}}, noteOn(5, 60)}}},
     {"events 5:903C64", "process 64 at 0"}},
    {"OnlySkippedMessagesSendNoList", {{64, {sysex(1), {2, {}}}}}, {"process 64 at 0"}},
    {"SkippedMessagesTakeNoRoomInACall",
     {{512, joined(joined({sysex(0)}, numberedRun(0, kPerCall, fromFrame(0))), {sysex(300)})}},
     {numberedList(0, kPerCall, fromFrame(0)), "process 512 at 0"}},
};

class HandoverTable : public testing::TestWithParam<HandoverCase>
{
};

// The calls the recording instrument sees for `blocks`, each message handed over by `add`.
template <typename Add> std::vector<std::string> callsFor(const std::vector<Block>& blocks, Add add)
{
    InstrumentBridge bridge;
    bridge.open(44100.0f, makeRecordingInstrument);
    bridge.switchOn();
    gCalls.clear();
    play(bridge, blocks, add);
    return gCalls;
}

TEST_P(HandoverTable, GivesTheInstrumentTheseCalls)
{
    EXPECT_EQ(callsFor(GetParam().blocks, addBytes), GetParam().calls);
}

// The messages as bridge/NoteEvents.h makes them: one the bridge skips as bytes has no bytes.
MidiMessage messageOf(const std::vector<unsigned char>& bytes)
{
    MidiMessage message{{0, 0, 0}, 0};
    // The emptiness test must come first, since bytes[0] does not exist in an empty vector, and
    // the length test keeps the copy below within kMaxMidiBytes. A lone F8 becomes F8 00 00 with
    // size 1.
    if (bytes.empty() || bytes.size() > InstrumentBridge::kMaxMidiBytes || bytes[0] == 0xF0)
        return message;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        message.bytes[i] = bytes[i];
    message.size = static_cast<std::uint32_t>(bytes.size());
    return message;
}

TEST_P(HandoverTable, GivesTheSameCallsForMessagesOfNoteEvents)
{
    // Only the addMidi overload differs from the test above, so a row that passes there and fails
    // here points at the MidiMessage path.
    EXPECT_EQ(callsFor(GetParam().blocks, [](InstrumentBridge& bridge, const TimedEvent& message)
                       { bridge.addMidi(message.frame, messageOf(message.bytes)); }),
              GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Handover, HandoverTable, testing::ValuesIn(kHandoverCases), RowName());

// What an instrument had played before its reset, heard through Quelbor.
struct ResetCase
{
    const char* name;
    std::vector<Block> before;
};

void PrintTo(const ResetCase& row, std::ostream* out)
{
    *out << row.name;
}

// Consecutive note numbers, all on one frame: notesOn(60, 9, 17) gives notes 60 to 68 at frame 17,
// one more than Quelbor has voices, so 68 is dropped.
std::vector<TimedEvent> notesOn(int first, int count, std::int64_t frame)
{
    std::vector<TimedEvent> notes;
    for (int note = first; note < first + count; ++note)
        notes.push_back(noteOn(frame, note));
    return notes;
}

// Each row leaves different state behind. Silent frames matter because a voice's counter advances
// even when it is free: after 1001 of them a new note would start at another phase. In
// NotesReleased, the voices of notes 61 and 60 restart their counters at frames 150 and 151, so
// after 300 frames they stand at 150 and 149, while note 62 still sounds and the untouched voices
// stand at 300.
const ResetCase kResetCases[] = {
    {"NothingPlayed", {}},
    {"FramesRenderedInSilence", {{1001, {}}}},
    {"EightNotesHeldAndANinthDropped", {{700, notesOn(60, 9, 17)}}},
    {"NotesReleased", {{300, joined(notesOn(60, 3, 0), {noteOff(150, 61), noteOff(151, 60)})}}},
    {"AFullCallOfNotesThenEightHeld",
     {{64, numberedRun(0, 600, fromFrame(0))}, {64, notesOn(100, 8, 3)}}},
};

// Notes that start, sound together and stop inside and across blocks, on all eight voices, so
// that a voice the reset left as it was is heard.
const std::vector<Block> kHeardAfter = {
    {100, joined(notesOn(69, 2, 0), notesOn(40, 6, 37))},
    {256, {noteOff(3, 69), noteOn(128, 90), noteOff(255, 40)}},
    {77, {}},
};

class ResetTable : public testing::TestWithParam<ResetCase>
{
};

TEST_P(ResetTable, GivesTheSoundOfANewInstrument)
{
    InstrumentBridge fresh;
    fresh.open(44100.0f);
    fresh.switchOn();
    const std::vector<float> expected = play(fresh, kHeardAfter, addBytes);

    InstrumentBridge used;
    used.open(44100.0f);
    used.switchOn();
    play(used, GetParam().before, addBytes);
    used.reset();
    EXPECT_TRUE(sameBits(play(used, kHeardAfter, addBytes), expected));
}

INSTANTIATE_TEST_SUITE_P(Reset, ResetTable, testing::ValuesIn(kResetCases), RowName());

// A block whose outputs are not both there has no frames: its events are applied, nothing is
// written.
TEST(InstrumentBridge, ABlockWithANullOutputRendersNoFrames)
{
    float left[64];
    float right[64];
    for (const auto& [name, first, second] :
         {std::tuple<const char*, float*, float*>{"left", nullptr, right},
          {"right", left, nullptr},
          {"both", nullptr, nullptr}})
    {
        InstrumentBridge bridge;
        bridge.open(44100.0f, makeRecordingInstrument);
        bridge.switchOn();
        gCalls.clear();
        gBlockStart[0] = first;
        gBlockStart[1] = second;
        bridge.beginBlock(first, second, 64);
        addBytes(bridge, noteOn(10, 60));
        bridge.endBlock();
        EXPECT_EQ(gCalls, (std::vector<std::string>{"events 0:903C64", "process 0 at 0"})) << name;
    }
}

// An instrument that, the first time it renders, hands the bridge holding it a full call of
// events of its own: whatever adds events while a part renders, no list grows past what a call
// takes and none is lost.
InstrumentBridge* gCrowded = nullptr;
int gLongestList = 0;
int gEventsHandedOver = 0;

class CrowdingInstrument : public RecordingInstrument
{
public:
    using RecordingInstrument::RecordingInstrument;

    VstInt32 processEvents(VstEvents* events) override
    {
        gLongestList = std::max(gLongestList, events->numEvents);
        gEventsHandedOver += events->numEvents;
        return 1;
    }

    void processReplacing(float**, float**, VstInt32) override
    {
        if (gCrowded == nullptr)
            return;
        InstrumentBridge* bridge = std::exchange(gCrowded, nullptr);
        for (int i = 0; i < kPerCall; ++i)
            addBytes(*bridge, noteOn(300, 60));
    }
};

static_assert(sizeof(CrowdingInstrument) <= InstrumentBridge::kInstrumentBytes,
              "the bridge's storage holds the crowding instrument");

TEST(InstrumentBridge, EventsAddedWhileAPartRendersStayWithinTheList)
{
    InstrumentBridge bridge;
    bridge.open(44100.0f,
                [](void* storage, audioMasterCallback audioMaster) -> AudioEffect*
                { return ::new (storage) CrowdingInstrument(audioMaster); });
    bridge.switchOn();
    gLongestList = 0;
    gEventsHandedOver = 0;
    std::vector<float> left(512);
    std::vector<float> right(512);
    bridge.beginBlock(left.data(), right.data(), 512);
    gCrowded = &bridge;
    for (const TimedEvent& message : numberedRun(0, kPerCall + 1, fromFrame(0)))
        addBytes(bridge, message);
    bridge.endBlock();
    EXPECT_EQ(gCrowded, nullptr) << "the instrument never rendered";
    EXPECT_LE(gLongestList, kPerCall);
    EXPECT_EQ(gEventsHandedOver, 2 * kPerCall + 1);
}
} // namespace
