#include "bridge/InstrumentBridge.h"
#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"
#include "vst/AudioEffectX.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

constexpr int kPerCall = InstrumentBridge::kEventsPerCall;
static_assert(kPerCall == 255, "the most events a call takes, as the README and the manual say");

// What a recording instrument saw, one line a call, while the bridge under test held it: the
// bridge's factory takes no context, so the record is shared.
std::vector<std::string> gCalls;
// The block's own buffers, so that each processReplacing says where in the block it writes.
const float* gBlockStart[2] = {nullptr, nullptr};

std::string hexBytes(const char* bytes, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(bytes[i]));
        text += digits;
    }
    return text;
}

// Records each event list as "events OFFSET:BYTES ..." (a record of another type or size as
// "?") and each processReplacing as "process FRAMES at FRAME", the frame of the block where its
// outputs begin; writes nothing.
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
        std::string line = "events";
        // The list is longer than its declared array; walk it through a plain pointer.
        VstEvent* const* list = events->events;
        for (int i = 0; i < events->numEvents; ++i)
        {
            const auto* event = reinterpret_cast<const VstMidiEvent*>(list[i]);
            line +=
                event->type == kVstMidiType && event->byteSize == sizeof(VstMidiEvent)
                    ? " " + std::to_string(event->deltaFrames) + ":" + hexBytes(event->midiData, 3)
                    : " ?";
        }
        gCalls.push_back(line);
        return 1;
    }

    void processReplacing(float**, float** outputs, VstInt32 frames) override
    {
        const std::ptrdiff_t left = outputs[0] - gBlockStart[0];
        const std::ptrdiff_t right = outputs[1] - gBlockStart[1];
        gCalls.push_back("process " + std::to_string(frames) + " at " + std::to_string(left) +
                         (left == right ? "" : " (right at " + std::to_string(right) + ")"));
    }
};

AudioEffect* makeRecordingInstrument(audioMasterCallback audioMaster)
{
    return new (std::nothrow) RecordingInstrument(audioMaster);
}

struct Midi
{
    std::int64_t frame;
    Bytes bytes;
};

struct Block
{
    std::int64_t frames;
    std::vector<Midi> messages;
};

Bytes noteOn(int note)
{
    return {0x90, static_cast<std::uint8_t>(note), 100};
}

// Message k of a long run: a note-on that names k in its channel, note and velocity.
Bytes numbered(int k)
{
    return {static_cast<std::uint8_t>(0x90 | (k % 16)), static_cast<std::uint8_t>(k % 128),
            static_cast<std::uint8_t>(1 + k / 128)};
}

// How the recording instrument writes a message of three bytes at most.
std::string recorded(std::int64_t offset, Bytes bytes)
{
    bytes.resize(3);
    return std::to_string(offset) + ":" + hexBytes(reinterpret_cast<const char*>(bytes.data()), 3);
}

// Messages first to first + count - 1, numbered, at `frameOf(k)`.
template <typename FrameOf> std::vector<Midi> numberedRun(int first, int count, FrameOf frameOf)
{
    std::vector<Midi> run;
    for (int k = first; k < first + count; ++k)
        run.push_back({frameOf(k), numbered(k)});
    return run;
}

// The events line of numbered messages first to first + count - 1, at `offsetOf(k)`.
template <typename OffsetOf> std::string numberedEvents(int first, int count, OffsetOf offsetOf)
{
    std::string line = "events";
    for (int k = first; k < first + count; ++k)
        line += " " + recorded(offsetOf(k), numbered(k));
    return line;
}

std::vector<Midi> joined(std::vector<Midi> first, const std::vector<Midi>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct HandoverCase
{
    const char* name;
    std::vector<Block> blocks;
    std::vector<std::string> calls;
};

void PrintTo(const HandoverCase& row, std::ostream* out)
{
    *out << row.name;
}

const auto atFrame = [](std::int64_t frame) { return [frame](int) { return frame; }; };
const auto itsOwnFrame = [](int k) { return static_cast<std::int64_t>(k); };

const Bytes kSysex = {0xF0, 0x7D, 0x01, 0xF7};

const std::vector<HandoverCase> kHandoverCases = {
    {"NoEventsOneCallForTheBlock", {{64, {}}}, {"process 64 at 0"}},
    {"EventsInOrderInOneList",
     {{64, {{0, noteOn(60)}, {10, {0x80, 60, 0}}, {63, noteOn(61)}}}},
     {"events 0:903C64 10:803C00 63:903D64", "process 64 at 0"}},
    {"SeveralOnOneFrameKeepTheirOrder",
     {{64, {{5, noteOn(62)}, {5, noteOn(60)}, {5, noteOn(61)}}}},
     {"events 5:903E64 5:903C64 5:903D64", "process 64 at 0"}},
    {"ShortMessagesFilledWithZeros",
     {{64, {{1, {0xF8}}, {2, {0xC0, 5}}}}},
     {"events 1:F80000 2:C00500", "process 64 at 0"}},
    {"MoreThanACallTakesAtDistinctFramesSplitsTheBlockThere",
     {{512, numberedRun(0, 300, itsOwnFrame)}},
     {numberedEvents(0, kPerCall, itsOwnFrame), "process 255 at 0",
      numberedEvents(kPerCall, 300 - kPerCall, [](int k) { return k - kPerCall; }),
      "process 257 at 255"}},
    {"MoreThanACallTakesOnTheFirstFrameGiveCallsOfNoFrames",
     {{64, numberedRun(0, 300, atFrame(0))}},
     {numberedEvents(0, kPerCall, atFrame(0)), "process 0 at 0",
      numberedEvents(kPerCall, 300 - kPerCall, atFrame(0)), "process 64 at 0"}},
    {"MoreThanTwoCallsTakeOnOneFrameInsideTheBlock",
     {{64, numberedRun(0, 600, atFrame(10))}},
     {numberedEvents(0, kPerCall, atFrame(10)), "process 10 at 0",
      numberedEvents(kPerCall, kPerCall, atFrame(0)), "process 0 at 10",
      numberedEvents(2 * kPerCall, 600 - 2 * kPerCall, atFrame(0)), "process 54 at 10"}},
    {"AnEventEarlierThanTheOneBeforeIsTakenAtThatOnesFrame",
     {{64, {{20, noteOn(60)}, {5, noteOn(61)}, {30, noteOn(62)}}}},
     {"events 20:903C64 20:903D64 30:903E64", "process 64 at 0"}},
    {"AnEventEarlierThanThePartsStartIsTakenAtItsStart",
     {{512, joined(numberedRun(0, 256, itsOwnFrame), {{100, noteOn(60)}})}},
     {numberedEvents(0, kPerCall, itsOwnFrame), "process 255 at 0",
      "events " + recorded(0, numbered(kPerCall)) + " " + recorded(0, noteOn(60)),
      "process 257 at 255"}},
    {"AnEventBeforeTheBlockIsTakenAtItsStart",
     {{64, {{-3, noteOn(60)}}}},
     {"events 0:903C64", "process 64 at 0"}},
    {"AnEventPastTheEndIsTakenAtTheEnd",
     {{64, {{10, noteOn(60)}, {64, noteOn(61)}, {1000, noteOn(62)}}}},
     {"events 10:903C64 64:903D64 64:903E64", "process 64 at 0"}},
    {"EachBlockStartsItsOwnOrder",
     {{64, {{50, noteOn(60)}}}, {64, {{10, noteOn(61)}}}},
     {"events 50:903C64", "process 64 at 0", "events 10:903D64", "process 64 at 0"}},
    {"ABlockOfNoFramesAppliesItsEvents",
     {{0, {{0, noteOn(60)}, {5, noteOn(61)}}}},
     {"events 0:903C64 0:903D64", "process 0 at 0"}},
    {"ABlockOfNoFramesWithoutEvents", {{0, {}}}, {"process 0 at 0"}},
    {"SysexEmptyAndOverlongMessagesSkipped",
     {{64, {{1, kSysex}, {2, {}}, {3, {0x90, 60, 100, 0}}, {4, {0xF0}}, {5, noteOn(60)}}}},
     {"events 5:903C64", "process 64 at 0"}},
    {"OnlySkippedMessagesSendNoList", {{64, {{1, kSysex}, {2, {}}}}}, {"process 64 at 0"}},
    {"SkippedMessagesTakeNoRoomInACall",
     {{512, joined(joined({{0, kSysex}}, numberedRun(0, kPerCall, itsOwnFrame)), {{300, kSysex}})}},
     {numberedEvents(0, kPerCall, itsOwnFrame), "process 512 at 0"}},
};

class HandoverTable : public testing::TestWithParam<HandoverCase>
{
};

// The calls the recording instrument sees for `blocks`, each message handed over by
// `add(bridge, message)`.
template <typename Add> std::vector<std::string> callsFor(const std::vector<Block>& blocks, Add add)
{
    InstrumentBridge bridge;
    EXPECT_TRUE(bridge.open(44100.0f, makeRecordingInstrument));
    bridge.switchOn();
    gCalls.clear();
    for (const Block& block : blocks)
    {
        std::vector<float> left(static_cast<std::size_t>(block.frames));
        std::vector<float> right(left.size());
        gBlockStart[0] = left.data();
        gBlockStart[1] = right.data();
        bridge.beginBlock(left.data(), right.data(), block.frames);
        for (const Midi& message : block.messages)
            add(bridge, message);
        bridge.endBlock();
    }
    return gCalls;
}

TEST_P(HandoverTable, GivesTheInstrumentTheseCalls)
{
    EXPECT_EQ(callsFor(GetParam().blocks,
                       [](InstrumentBridge& bridge, const Midi& message)
                       {
                           bridge.addMidi(message.frame, message.bytes.data(),
                                          static_cast<std::uint32_t>(message.bytes.size()));
                       }),
              GetParam().calls);
}

// The messages as bridge/NoteEvents.h makes them: one the bridge skips as bytes has no bytes.
MidiMessage messageOf(const Bytes& bytes)
{
    MidiMessage message{{0, 0, 0}, 0};
    if (bytes.empty() || bytes.size() > InstrumentBridge::kMaxMidiBytes || bytes[0] == 0xF0)
        return message;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        message.bytes[i] = bytes[i];
    message.size = static_cast<std::uint32_t>(bytes.size());
    return message;
}

TEST_P(HandoverTable, GivesTheSameCallsForMessagesOfNoteEvents)
{
    EXPECT_EQ(callsFor(GetParam().blocks, [](InstrumentBridge& bridge, const Midi& message)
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

std::vector<Midi> notesOn(int first, int count, std::int64_t frame)
{
    std::vector<Midi> notes;
    for (int note = first; note < first + count; ++note)
        notes.push_back({frame, noteOn(note)});
    return notes;
}

const ResetCase kResetCases[] = {
    {"NothingPlayed", {}},
    {"FramesRenderedInSilence", {{1001, {}}}},
    {"EightNotesHeldAndANinthDropped", {{700, notesOn(60, 9, 17)}}},
    {"NotesReleased",
     {{300, joined(notesOn(60, 3, 0), {{150, {0x80, 61, 0}}, {151, {0x80, 60, 0}}})}}},
    {"AFullCallOfNotesThenEightHeld",
     {{64, numberedRun(0, 600, itsOwnFrame)}, {64, notesOn(100, 8, 3)}}},
};

// Notes that start, sound together and stop inside and across blocks.
const std::vector<Block> kHeardAfter = {
    {100, joined(notesOn(69, 2, 0), notesOn(40, 4, 37))},
    {256, {{3, {0x80, 69, 0}}, {128, noteOn(90)}, {255, {0x80, 40, 0}}}},
    {77, {}},
};

std::vector<float> play(InstrumentBridge& bridge, const std::vector<Block>& blocks)
{
    std::vector<float> heard;
    for (const Block& block : blocks)
    {
        std::vector<float> left(static_cast<std::size_t>(block.frames));
        std::vector<float> right(left.size());
        bridge.beginBlock(left.data(), right.data(), block.frames);
        for (const Midi& message : block.messages)
            bridge.addMidi(message.frame, message.bytes.data(),
                           static_cast<std::uint32_t>(message.bytes.size()));
        bridge.endBlock();
        heard.insert(heard.end(), left.begin(), left.end());
        heard.insert(heard.end(), right.begin(), right.end());
    }
    return heard;
}

class ResetTable : public testing::TestWithParam<ResetCase>
{
};

TEST_P(ResetTable, GivesTheSoundOfANewInstrument)
{
    InstrumentBridge fresh;
    ASSERT_TRUE(fresh.open(44100.0f));
    fresh.switchOn();
    const std::vector<float> expected = play(fresh, kHeardAfter);

    InstrumentBridge used;
    ASSERT_TRUE(used.open(44100.0f));
    used.switchOn();
    play(used, GetParam().before);
    used.reset();
    EXPECT_TRUE(sameBits(play(used, kHeardAfter), expected));
}

INSTANTIATE_TEST_SUITE_P(Reset, ResetTable, testing::ValuesIn(kResetCases), RowName());
} // namespace
