// What the plug-in writes into the host's buffers: silence, in-place processing, and instances
// that keep to themselves.
#include "tests/plugin/ModuleFixture.h"
#include "tests/support/ExpectedSine.h"
#include "tests/support/GuardedEvents.h"
#include "tests/support/SameBits.h"
#include "tests/support/SentinelBuffers.h"
#include "tests/support/ValidSample.h"

#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr VstInt32 kFrames = 512;

// What a host's buffers may hold before the call: anything, stale audio and garbage included.
struct BufferContent
{
    const char* name;
    float (*sample)(std::size_t frame);
};

const BufferContent kQuietNaN{"quiet NaN",
                              [](std::size_t) { return std::numeric_limits<float>::quiet_NaN(); }};
const BufferContent kNoise{"noise", [](std::size_t frame)
                           {
                               const std::uint32_t hashed =
                                   static_cast<std::uint32_t>(frame) * 2654435761u;
                               return static_cast<float>(hashed) / 2147483648.0f - 1.0f;
                           }};
const BufferContent kContents[] = {
    kQuietNaN,
    {"infinity", [](std::size_t) { return -std::numeric_limits<float>::infinity(); }},
    {"huge", [](std::size_t) { return std::numeric_limits<float>::max(); }},
    {"subnormal", [](std::size_t) { return std::numeric_limits<float>::denorm_min(); }},
    kNoise,
};

void fillAll(SentinelBuffers& buffers, const BufferContent& content)
{
    for (std::size_t frame = 0; frame < kFrames; ++frame)
    {
        buffers.block(SentinelBuffers::kIn0)[frame] = content.sample(frame);
        buffers.block(SentinelBuffers::kIn1)[frame] = content.sample(frame);
        buffers.block(SentinelBuffers::kOut0)[frame] = content.sample(frame + kFrames);
        buffers.block(SentinelBuffers::kOut1)[frame] = content.sample(frame + kFrames);
    }
}

void process(PluginInstance& instance, EventList& events, SentinelBuffers& buffers)
{
    instance.processEvents(events.events());
    instance.processReplacing(buffers.inputs(), buffers.outputs(), kFrames);
}

const std::vector<float> kSilence(kFrames, 0.0f);
} // namespace

using ModuleAudio = ModuleTest;

TEST_F(ModuleAudio, FreeVoicesGiveExactZerosWhateverTheBuffersHeld)
{
    for (bool inPlace : {false, true})
    {
        for (const BufferContent& content : kContents)
        {
            SCOPED_TRACE(std::string(content.name) + (inPlace ? ", in place" : ", apart"));
            auto instance = startedInstance();
            SentinelBuffers buffers(kFrames);
            if (inPlace)
                buffers.shareInputsWithOutputs();
            fillAll(buffers, content);
            instance->processReplacing(buffers.inputs(), buffers.outputs(), kFrames);
            EXPECT_TRUE(sameBits(buffers.output(SentinelBuffers::kOut0), kSilence));
            EXPECT_TRUE(sameBits(buffers.output(SentinelBuffers::kOut1), kSilence));
        }
    }
}

// Only note-ons make sound: once the last note is released, and whatever else arrives, the
// output is exact silence again.
TEST_F(ModuleAudio, ReleasedNotesAndOtherMessagesLeaveExactZeros)
{
    constexpr VstInt32 kReleaseFrame = 100;
    auto instance = startedInstance();
    EventList events = eventList({
        noteOn(0, 69),
        midi(10, 0xB0, 7, 127),
        midi(20, 0xE0, 0x7F, 0x7F),
        {30, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        midi(kReleaseFrame, 0x90, 69, 0),
        midi(200, 0xC0, 5),
        midi(300, 0xD0, 100),
        midi(400, 0xA0, 69, 100),
        midi(500, 0xF8),
    });
    SentinelBuffers buffers(kFrames);
    buffers.shareInputsWithOutputs();
    fillAll(buffers, kQuietNaN);
    process(*instance, events, buffers);
    const std::vector<float> tail(kSilence.begin() + kReleaseFrame, kSilence.end());
    EXPECT_TRUE(sameBitsAt(buffers.output(SentinelBuffers::kOut0), kReleaseFrame, tail));
    EXPECT_TRUE(sameBitsAt(buffers.output(SentinelBuffers::kOut1), kReleaseFrame, tail));

    fillAll(buffers, kNoise);
    events.clear();
    process(*instance, events, buffers);
    EXPECT_TRUE(sameBits(buffers.output(SentinelBuffers::kOut0), kSilence));
    EXPECT_TRUE(sameBits(buffers.output(SentinelBuffers::kOut1), kSilence));
}

// The inputs are never read, so a host that processes in place hears the note alone.
TEST_F(ModuleAudio, InPlaceProcessingGivesTheSameNote)
{
    auto instance = startedInstance();
    EventList events = eventList({noteOn(0, 69)});
    SentinelBuffers buffers(kFrames);
    buffers.shareInputsWithOutputs();
    fillAll(buffers, kNoise);
    process(*instance, events, buffers);
    const std::vector<float> expected = expectedMix({{69, 0.0}}, kFrames);
    EXPECT_TRUE(sameBits(buffers.output(SentinelBuffers::kOut0), expected));
    EXPECT_TRUE(sameBits(buffers.output(SentinelBuffers::kOut1), expected));
}

// The instances are made at different times and play different notes in interleaved blocks; any
// state they shared (voices, counters, queue) would show in the other's output.
TEST_F(ModuleAudio, TwoInstancesShareNoState)
{
    constexpr std::int64_t kHeadStart = 1000;
    constexpr std::int64_t kBlock = 256;
    auto early = startedInstance();
    renderFrames(*early, {}, kHeadStart);
    auto late = startedInstance();
    auto silent = startedInstance();

    std::vector<float> earlyOutput;
    std::vector<float> lateOutput;
    std::vector<float> silentOutput;
    for (int block = 0; block < 4; ++block)
    {
        const std::vector<TimedEvent> none;
        const RenderResult e =
            renderFrames(*early, block == 0 ? std::vector{noteOn(0, 69)} : none, kBlock);
        const RenderResult l =
            renderFrames(*late, block == 0 ? std::vector{noteOn(0, 60)} : none, kBlock);
        const RenderResult s = renderFrames(*silent, none, kBlock);
        earlyOutput.insert(earlyOutput.end(), e.left.begin(), e.left.end());
        lateOutput.insert(lateOutput.end(), l.left.begin(), l.left.end());
        silentOutput.insert(silentOutput.end(), s.left.begin(), s.left.end());
    }
    EXPECT_TRUE(sameBits(earlyOutput, expectedMix({{69, kHeadStart}}, 4 * kBlock)));
    EXPECT_TRUE(sameBits(lateOutput, expectedMix({{60, 0.0}}, 4 * kBlock)));
    EXPECT_TRUE(sameBits(silentOutput, std::vector<float>(4 * kBlock, 0.0f)));

    early->close();
    const RenderResult afterClose = renderFrames(*late, {}, kBlock);
    EXPECT_TRUE(sameBits(afterClose.left, expectedMix({{60, 4.0 * kBlock}}, kBlock)));
}

// A list with no events replaces the list sent before it, like any other list: a note-on in the
// replaced list never sounds, and notes already sounding go on. Hosts have been seen to pass a
// null list. Each list is sent as a copy whose pointers end against a guard page, so that
// reading even the first pointer of an empty list faults.
struct EmptyList
{
    const char* name;
    const VstEvents* (*list)(); // made when the test runs
};

const VstEvents kNoEvents{0, 0, {}};
const VstEvents kNegativeCount{-1, 0, {}};
const VstEvents kMostNegativeCount{INT_MIN, 0, {}};

const EmptyList kEmptyLists[] = {
    {"Null", []() -> const VstEvents* { return nullptr; }},
    {"NoEvents", [] { return &kNoEvents; }},
    // A list whose pointer array is empty, as our host library builds it.
    {"EmptyHostList",
     []() -> const VstEvents*
     {
         static EventList empty;
         return empty.events();
     }},
    {"NegativeCount", [] { return &kNegativeCount; }},
    {"MostNegativeCount", [] { return &kMostNegativeCount; }},
};

VstIntPtr sendGuarded(PluginInstance& instance, const VstEvents* list)
{
    if (list == nullptr)
        return instance.processEvents(nullptr);
    GuardedEvents guarded(*list);
    return instance.processEvents(guarded.events());
}

VstIntPtr sendGuarded(PluginInstance& instance, const std::vector<TimedEvent>& events)
{
    EventList list = eventList(events);
    return sendGuarded(instance, list.events());
}

// One block, whose outputs must both be `expected`.
void expectBlock(PluginInstance& instance, const std::vector<float>& expected)
{
    SentinelBuffers buffers(kFrames);
    instance.processReplacing(buffers.inputs(), buffers.outputs(), kFrames);
    EXPECT_TRUE(sameBits(buffers.output(SentinelBuffers::kOut0), expected));
    EXPECT_TRUE(sameBits(buffers.output(SentinelBuffers::kOut1), expected));
}

TEST_F(ModuleAudio, AnEmptyListDropsTheListSentBeforeIt)
{
    for (const EmptyList& row : kEmptyLists)
    {
        SCOPED_TRACE(row.name);
        auto instance = startedInstance();
        EXPECT_EQ(sendGuarded(*instance, {noteOn(0, 69)}), 1);
        EXPECT_EQ(sendGuarded(*instance, row.list()), 1);
        expectBlock(*instance, kSilence);

        EXPECT_EQ(sendGuarded(*instance, {noteOn(0, 60)}), 1);
        expectBlock(*instance, expectedMix({{60, kFrames}}, kFrames));

        EXPECT_EQ(sendGuarded(*instance, {noteOn(0, 76)}), 1);
        EXPECT_EQ(sendGuarded(*instance, row.list()), 1);
        expectBlock(*instance, expectedMix({{60, 2.0 * kFrames}}, kFrames));
    }
}

struct OutOfBlockCase
{
    const char* name;
    VstInt32 sampleFrames;
    std::vector<VstInt32> offsets; // of note-ons, in the order sent
};

// Offsets a host should never send and block lengths it should never ask for: the block's frames
// are all written, and not one frame around them.
const OutOfBlockCase kOutOfBlockCases[] = {
    {"OffsetAtTheBlockEnd", 256, {256}},
    {"OffsetsBeyondTheBlock", 256, {257, 1000}},
    {"LargestOffset", 256, {INT_MAX}},
    {"OffsetJustBeforeTheBlock", 256, {-1}},
    {"SmallestOffset", 256, {INT_MIN}},
    {"OffsetsOutOfOrder", 256, {200, 100}},
    {"OffsetsOutOfOrderAndBeyondBothEdges", 256, {200, -5, 300, 10}},
    {"OneFrameBlockWithOffsetsBeyondBothEdges", 1, {1, 2, -2}},
    {"EmptyBlockWithOffsetsBeyondBothEdges", 0, {0, 5, -5}},
    {"BlockOfMinusOneFrame", -1, {0}},
    {"BlockOfMinus256Frames", -256, {0, 100}},
    {"SmallestBlockLengthWithTheLargestOffset", INT_MIN, {INT_MAX}},
};

TEST_F(ModuleAudio, NoFrameOutsideTheBlockIsWritten)
{
    for (const OutOfBlockCase& block : kOutOfBlockCases)
    {
        SCOPED_TRACE(block.name);
        auto instance = startedInstance();
        EventList events;
        int note = 60;
        for (VstInt32 offset : block.offsets)
            addEvent(events, noteOn(offset, note++));
        SentinelBuffers buffers(block.sampleFrames);
        instance->processEvents(events.events());
        instance->processReplacing(buffers.inputs(), buffers.outputs(), block.sampleFrames);

        EXPECT_TRUE(buffers.marginsUntouched());
        EXPECT_TRUE(buffers.inputsUntouched());
        ASSERT_TRUE(buffers.everyOutputFrameWritten());
        for (SentinelBuffers::Channel channel : {SentinelBuffers::kOut0, SentinelBuffers::kOut1})
            EXPECT_EQ(countInvalidSamples(buffers.output(channel)), 0u);
    }
}
