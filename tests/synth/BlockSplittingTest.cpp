// Block splitting: processReplacing renders up to each queued message's offset, applies the
// message, and renders the rest, without writing a frame outside the host's buffers.
#include "tests/support/CallText.h"
#include "tests/support/ExpectedSine.h"
#include "tests/support/TableRows.h"
#include "tests/synth/QuelborTestKit.h"

#include <climits>
#include <string>
#include <vector>

namespace
{
// Records each render as "render(first frame,frame count)" and each note handler call, then
// lets the instrument do its work, so that the buffers hold real output.
class RecordingQuelbor : public Quelbor
{
public:
    explicit RecordingQuelbor(const SentinelBuffers& buffers)
        : Quelbor(answerNothing), buffers(buffers)
    {
    }

    std::vector<std::string> calls;

    void renderVoices(float* in0, float* in1, float* out0, float* out1, int32 frames) override
    {
        const std::ptrdiff_t first = buffers.frameOf(SentinelBuffers::kOut0, out0);
        EXPECT_EQ(buffers.frameOf(SentinelBuffers::kIn0, in0), first);
        EXPECT_EQ(buffers.frameOf(SentinelBuffers::kIn1, in1), first);
        EXPECT_EQ(buffers.frameOf(SentinelBuffers::kOut1, out1), first);
        calls.push_back(callText("render", first, frames));
        Quelbor::renderVoices(in0, in1, out0, out1, frames);
    }

    void onNoteOn(uint8 channel, uint8 note, uint8 velocity) override
    {
        calls.push_back(callText("onNoteOn", channel, note, velocity));
        Quelbor::onNoteOn(channel, note, velocity);
    }

    void onNoteOff(uint8 channel, uint8 note, uint8 velocity) override
    {
        calls.push_back(callText("onNoteOff", channel, note, velocity));
        Quelbor::onNoteOff(channel, note, velocity);
    }

private:
    const SentinelBuffers& buffers;
};

// MIDI event k of a long list: a note-on whose channel, note and velocity identify k.
TimedEvent numberedNoteOn(int k)
{
    return midi(k, static_cast<uint8>(kMidiNoteOn | (k % 16)), static_cast<uint8>(k % 128),
                static_cast<uint8>(1 + k / 128));
}

std::string numberedNoteOnCall(int k)
{
    return callText("onNoteOn", k % 16, k % 128, 1 + k / 128);
}

// 300 MIDI events at offsets 0 ... 299, with a sysex event before the first and after every
// fourth, at offsets of their own.
std::vector<TimedEvent> manyMidiEventsAmongSysex()
{
    std::vector<TimedEvent> events = {sysex(0)};
    for (int k = 0; k < 300; ++k)
    {
        events.push_back(numberedNoteOn(k));
        if (k % 4 == 3)
            events.push_back(sysex(k + 2));
    }
    return events;
}

// Only the first 255 MIDI events are queued; sysex events neither count nor split the block.
std::vector<std::string> firstQueuedMidiEventsApplied(int sampleFrames)
{
    std::vector<std::string> calls = {"render(0,0)", numberedNoteOnCall(0)};
    for (int k = 1; k < CMidiMsg::kQueueCapacity; ++k)
    {
        calls.push_back(callText("render", k - 1, 1));
        calls.push_back(numberedNoteOnCall(k));
    }
    calls.push_back(callText("render", CMidiMsg::kQueueCapacity - 1,
                             sampleFrames - (CMidiMsg::kQueueCapacity - 1)));
    return calls;
}

struct SplitCase
{
    const char* name;
    std::vector<Delivery> deliveries; // processEvents calls before the block, in order
    VstInt32 sampleFrames;
    std::vector<std::string> calls;
};

void PrintTo(const SplitCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<SplitCase> kSplitCases = {
    {"NoEvents", {}, 256, {"render(0,256)"}},
    {"EmptyList", {hostList({})}, 256, {"render(0,256)"}},
    {"NullList", {kNullList}, 256, {"render(0,256)"}},
    {"NullListDropsTheEarlierList",
     {hostList({noteOn(10, 60)}), kNullList},
     256,
     {"render(0,256)"}},
    {"NoteOnAtOffset100",
     {hostList({noteOn(100, 69)})},
     256,
     {"render(0,100)", "onNoteOn(0,69,100)", "render(100,156)"}},
    {"TwoMessagesAtOneOffset",
     {hostList({noteOn(100, 60), noteOff(100, 60)})},
     256,
     {"render(0,100)", "onNoteOn(0,60,100)", "render(100,0)", "onNoteOff(0,60,64)",
      "render(100,156)"}},
    {"MessageAtOffset0",
     {hostList({noteOn(0, 69)})},
     256,
     {"render(0,0)", "onNoteOn(0,69,100)", "render(0,256)"}},
    {"MessageAtTheLastFrame",
     {hostList({noteOn(255, 69)})},
     256,
     {"render(0,255)", "onNoteOn(0,69,100)", "render(255,1)"}},
    {"SysexEventsDoNotSplit",
     {hostList({sysex(50), noteOn(100, 69), sysex(150)})},
     256,
     {"render(0,100)", "onNoteOn(0,69,100)", "render(100,156)"}},
    {"First255MidiEventsAmongSysexApplied",
     {hostList(manyMidiEventsAmongSysex())},
     512,
     firstQueuedMidiEventsApplied(512)},
    {"SecondListReplacesTheFirst",
     {hostList({noteOn(10, 60), noteOn(20, 62)}), hostList({noteOn(30, 64)})},
     256,
     {"render(0,30)", "onNoteOn(0,64,100)", "render(30,226)"}},
    {"ZeroFramesStillDispatch",
     {hostList({noteOn(0, 60), noteOn(0, 62)})},
     0,
     {"render(0,0)", "onNoteOn(0,60,100)", "render(0,0)", "onNoteOn(0,62,100)", "render(0,0)"}},
    {"ZeroFramesClampLaterOffsets",
     {hostList({noteOn(100, 60)})},
     0,
     {"render(0,0)", "onNoteOn(0,60,100)", "render(0,0)"}},
    {"NegativeFramesActAsZero",
     {hostList({noteOn(0, 60)})},
     -64,
     {"render(0,0)", "onNoteOn(0,60,100)", "render(0,0)"}},
    {"NegativeFramesWithoutEvents", {}, INT_MIN, {"render(0,0)"}},
    {"OffsetAtTheBlockEndClamped",
     {hostList({noteOn(256, 60)})},
     256,
     {"render(0,256)", "onNoteOn(0,60,100)", "render(256,0)"}},
    {"OffsetBeyondTheBlockClamped",
     {hostList({noteOn(300, 60), noteOn(INT_MAX, 62)})},
     256,
     {"render(0,256)", "onNoteOn(0,60,100)", "render(256,0)", "onNoteOn(0,62,100)",
      "render(256,0)"}},
    {"NegativeOffsetsClamped",
     {hostList({noteOn(-5, 60), noteOn(INT_MIN, 62)})},
     256,
     {"render(0,0)", "onNoteOn(0,60,100)", "render(0,0)", "onNoteOn(0,62,100)", "render(0,256)"}},
    // A negative span renders nothing and steps the pointers back.
    {"OutOfOrderOffsets",
     {hostList({noteOn(200, 60), noteOn(100, 62)})},
     256,
     {"render(0,200)", "onNoteOn(0,60,100)", "render(200,-100)", "onNoteOn(0,62,100)",
      "render(100,156)"}},
    {"OutOfOrderOffsetsBeyondBothEdges",
     {hostList({noteOn(250, 60), noteOn(-10, 62), noteOn(300, 64)})},
     256,
     {"render(0,250)", "onNoteOn(0,60,100)", "render(250,-250)", "onNoteOn(0,62,100)",
      "render(0,256)", "onNoteOn(0,64,100)", "render(256,0)"}},
};

class BlockSplittingTable : public testing::TestWithParam<SplitCase>
{
};

TEST_P(BlockSplittingTable, RendersBetweenMessagesInsideTheBuffers)
{
    const SplitCase& split = GetParam();
    SentinelBuffers buffers(split.sampleFrames);
    RecordingQuelbor instrument(buffers);
    for (const Delivery& delivery : split.deliveries)
        EXPECT_EQ(deliver(instrument, delivery), 1);

    instrument.processReplacing(buffers.inputs(), buffers.outputs(), split.sampleFrames);

    EXPECT_EQ(instrument.calls, split.calls);
    EXPECT_TRUE(buffers.marginsUntouched());
    EXPECT_TRUE(buffers.inputsUntouched());
    EXPECT_TRUE(buffers.everyOutputFrameWritten());
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockSplittingTable, testing::ValuesIn(kSplitCases), RowName());

// Clamping happens where the block is rendered; the queue holds what the host sent.
TEST(BlockSplitting, QueueKeepsOffsetsAsReceived)
{
    InspectableQuelbor instrument;
    deliver(instrument, hostList({noteOn(300, 60), noteOn(-5, 62), noteOn(INT_MIN, 64)}));
    ASSERT_EQ(instrument.getCount(), 3);
    EXPECT_EQ(instrument.pop().deltaFrames, 300);
    EXPECT_EQ(instrument.pop().deltaFrames, -5);
    EXPECT_EQ(instrument.pop().deltaFrames, INT_MIN);
}

// With offsets 200 then 100, frames 100-199 are first rendered without either note and then
// rendered again with both, by voices whose counters have run on from frame 200.
TEST(BlockSplitting, OutOfOrderOffsetsLetTheLaterRenderOverwrite)
{
    InspectableQuelbor instrument;
    const std::vector<float> out = playBlock(instrument, {noteOn(200, 60), noteOn(100, 62)}, 256);
    for (int frame = 0; frame < 100; ++frame)
        ASSERT_EQ(out[frame], 0.0f) << "frame " << frame;
    for (int frame = 100; frame < 256; ++frame)
    {
        const double counter = 200 + (frame - 100);
        const float expected =
            expectedFrame({expectedVoiceSample(60, counter), expectedVoiceSample(62, counter)});
        ASSERT_EQ(out[frame], expected) << "frame " << frame;
    }
}
} // namespace
