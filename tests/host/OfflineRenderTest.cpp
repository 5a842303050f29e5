/*
 * Runs renderOffline against a plug-in that logs each call, then compares the log, the counters,
 * the samples and the progress reports with tables of expected values. Each test goes through
 * renderThroughRecorder, which starts a new RecordingPlugin, empties gCalls, turns a Render into
 * RenderSettings and renders. The plug-in writes frame numbers as samples, so a block copied to
 * the wrong place shows in the result. The log and the declared channel counts are globals: the
 * counts must be set before a render, and the log read before the next one.
 */
#include "host/OfflineRender.h"
#include "host/Host.h"
#include "host/HostError.h"
#include "host/PluginInstance.h"
#include "synth/Quelbor.h"
#include "tests/support/HostEvents.h"
#include "tests/support/RecordedEvents.h"
#include "tests/support/TableRows.h"
#include "vst/AudioEffectX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kPerCall = Quelbor::kMaxEventsPerCall;

// What the recording plug-in saw, one line a call after it was started; the entry takes no
// context, so the record and the channels it declares are shared.
std::vector<std::string> gCalls;
// Read in the RecordingPlugin constructor, so a change takes effect only for a plug-in made
// afterwards.
VstInt32 gInputs = 2;
VstInt32 gOutputs = 2;

// Records each event list (tests/support/RecordedEvents.h) and each processReplacing as
// "process FRAMES", saying when the host left an input that is not silent or an output that is
// not cleared. It then writes the frame's number into every frame of its first output and the
// negated number into the others, touching two outputs at least, as some plug-ins do.
class RecordingPlugin : public AudioEffectX
{
public:
    explicit RecordingPlugin(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, 0)
    {
        setNumInputs(gInputs);
        setNumOutputs(gOutputs);
        canProcessReplacing();
    }

    VstInt32 processEvents(VstEvents* events) override
    {
        gCalls.push_back(recordedList(*events));
        return 1;
    }

    // Both silence checks come before the first write, because PlannedBlocks passes the same
    // buffers as inputs and outputs; checking later would find the plug-in's own samples.
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override
    {
        std::string line = "process " + std::to_string(frames);
        if (!silent(inputs, cEffect.numInputs, frames))
            line += " (inputs not silent)";
        // With 0 or 1 declared outputs this still checks and writes two channels, so the host must
        // supply two output pointers whatever the plug-in declares.
        const VstInt32 touched = std::max<VstInt32>(cEffect.numOutputs, 2);
        if (!silent(outputs, touched, frames))
            line += " (outputs not cleared)";
        gCalls.push_back(line);
        for (VstInt32 i = 0; i < frames; ++i)
        {
            // Counts from the start of the render, not of the block: after one block of 256
            // frames, the next block's first sample is 256.
            const auto frame = static_cast<float>(framesDone + i);
            for (VstInt32 channel = 0; channel < touched; ++channel)
                outputs[channel][i] = channel == 0 ? frame : -frame;
        }
        framesDone += frames;
    }

private:
    // Compares exactly, so a NaN counts as sound and a negative zero as silence. With no channels
    // or no frames it returns true without reading a buffer.
    static bool silent(float** channels, VstInt32 count, VstInt32 frames)
    {
        for (VstInt32 channel = 0; channel < count; ++channel)
            for (VstInt32 i = 0; i < frames; ++i)
                if (channels[channel][i] != 0.0f)
                    return false;
        return true;
    }

    std::int64_t framesDone = 0;
};

AEffect* recordingEntry(audioMasterCallback audioMaster)
{
    auto* plugin = new (std::nothrow) RecordingPlugin(audioMaster);
    return plugin != nullptr ? plugin->getAeffect() : nullptr;
}

// A block host that plans the given block sizes, then full blocks, in buffers of its own, which
// it clears before every call and hands over as inputs and outputs both.
class PlannedBlocks : public BlockHost
{
public:
    // Each of the two buffers holds blockSize frames, enough for the longest plan a render
    // accepts.
    PlannedBlocks(std::vector<VstInt32> plans, VstInt32 blockSize)
        : plans(std::move(plans)), blockSize(blockSize),
          samples(2, std::vector<float>(static_cast<std::size_t>(blockSize)))
    {
    }

    // Plans ignore where the render ends. With plans of 10 and 5 in a render of 40 frames, the
    // third plan is the full 64, and the table expects the render to cut it to the 25 frames left.
    VstInt32 planBlock(int index, PluginInstance&) override
    {
        return index < static_cast<int>(plans.size()) ? plans[static_cast<std::size_t>(index)]
                                                      : blockSize;
    }

    void sendEvents(PluginInstance& instance, VstEvents* events) override
    {
        instance.processEvents(events);
    }

    // The last call left frame numbers in the buffers, and without the clearing the plug-in would
    // log them as inputs that are not silent. The returned pointers refer to this object's own
    // memory, which the next call overwrites.
    const float* const* processBlock(PluginInstance& instance, VstInt32 frames) override
    {
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            std::fill(samples[channel].begin(), samples[channel].end(), 0.0f);
            pointers[channel] = samples[channel].data();
        }
        instance.processReplacing(pointers, pointers, frames);
        return pointers;
    }

private:
    std::vector<VstInt32> plans;
    VstInt32 blockSize;
    std::vector<std::vector<float>> samples;
    float* pointers[2] = {nullptr, nullptr};
};

// One render as a table row gives it. Whether plans is empty decides if renderThroughRecorder
// passes a block host at all, so an empty list is not the same as a block host without plans.
struct Render
{
    std::int64_t totalFrames;
    VstInt32 blockSize;
    int maxEvents;
    // Plans of a block host; none for the render's own full blocks.
    std::vector<VstInt32> plans;
};

// The render's own full blocks, or the plans of a block host.
Render fullBlocks(std::int64_t totalFrames, VstInt32 blockSize, int maxEvents = kPerCall)
{
    return {totalFrames, blockSize, maxEvents, {}};
}

Render plannedBlocks(std::int64_t totalFrames, VstInt32 blockSize, int maxEvents,
                     std::vector<VstInt32> plans)
{
    return {totalFrames, blockSize, maxEvents, std::move(plans)};
}

// Starts the recording plug-in and renders `events` as `render` says.
RenderResult renderThroughRecorder(const Render& render, const std::vector<TimedEvent>& events,
                                   std::vector<std::int64_t>* progress = nullptr)
{
    Host host;
    PluginInstance instance(host, recordingEntry);
    instance.start(44100.0f, render.blockSize);
    // The record outlives each plug-in, so lines of an earlier render, even one that ended in an
    // exception, would otherwise stand before this one's.
    gCalls.clear();
    // Settings hold only a pointer to this object, so it has to live until renderOffline returns.
    // It is built for renders without plans too, but then stays unused.
    PlannedBlocks planned(render.plans, render.blockSize);
    RenderSettings settings;
    settings.totalFrames = render.totalFrames;
    settings.blockSize = render.blockSize;
    settings.maxEventsPerBlock = render.maxEvents;
    settings.blockHost = render.plans.empty() ? nullptr : &planned;
    if (progress != nullptr)
        settings.progress = [progress](std::int64_t done) { progress->push_back(done); };
    return renderOffline(instance, events, settings);
}

struct BlockLoopCase
{
    const char* name;
    Render render;
    std::vector<TimedEvent> events;
    std::vector<std::string> calls;
};

// GoogleTest finds this by argument lookup and prints the row's name in failure messages.
void PrintTo(const BlockLoopCase& row, std::ostream* out)
{
    *out << row.name;
}

// An expected event is its frame within the block, a colon and its bytes in hex: noteOff(599, 60)
// falls in the block that starts at 512, hence 87:803C40. A block with more events than the limit
// ends at the frame of the first one left over. With a limit of 2 and events at 0, 10, 20, 30 and
// 70, the first block ends at 20, the second runs 50 frames to 70, and the last takes the
// remaining 30. If the leftover event is on the block's first frame, the block has 0 frames.
const std::vector<BlockLoopCase> kBlockLoopCases = {
    {"FullBlocksTheLastCutToTheEnd",
     fullBlocks(1000, 256),
     {},
     {"process 256", "process 256", "process 256", "process 232"}},
    {"EachEventInTheBlockThatHoldsItsFrame",
     fullBlocks(600, 256),
     {noteOn(0, 60), noteOn(255, 61), noteOn(256, 62), noteOff(599, 60)},
     {"events 0:903C64 255:903D64", "process 256", "events 0:903E64", "process 256",
      "events 87:803C40", "process 88"}},
    {"EventsOfOneFrameInTheirOrder",
     fullBlocks(64, 64),
     {noteOn(7, 62), noteOff(7, 60), noteOn(7, 61)},
     {"events 7:903E64 7:803C40 7:903D64", "process 64"}},
    {"ShortenedAtTheLimitAtDistinctFramesThenFullBlocksFromThere",
     fullBlocks(1024, 512),
     numberedRun(0, 300, fromFrame(0)),
     {numberedList(0, kPerCall, fromFrame(0)), "process 255",
      numberedList(kPerCall, 300 - kPerCall, fromFrame(-kPerCall)), "process 512", "process 257"}},
    {"ASmallerLimitShortensEveryBlockItFills",
     fullBlocks(100, 64, 2),
     {noteOn(0, 60), noteOn(10, 61), noteOn(20, 62), noteOn(30, 63), noteOn(70, 64)},
     {"events 0:903C64 10:903D64", "process 20", "events 0:903E64 10:903F64", "process 50",
      "events 0:904064", "process 30"}},
    {"APileOnTheFirstFrameGetsCallsOfNoFrames",
     fullBlocks(64, 64),
     numberedRun(0, 300, onFrame(0)),
     {numberedList(0, kPerCall, onFrame(0)), "process 0",
      numberedList(kPerCall, 300 - kPerCall, onFrame(0)), "process 64"}},
    {"APileInsideABlockGetsCallsOfNoFramesAtItsFrame",
     fullBlocks(64, 64),
     numberedRun(0, 600, onFrame(10)),
     {"process 10", numberedList(0, kPerCall, onFrame(0)), "process 0",
      numberedList(kPerCall, kPerCall, onFrame(0)), "process 0",
      numberedList(2 * kPerCall, 600 - 2 * kPerCall, onFrame(0)), "process 54"}},
    {"EventsAtOrAfterTheEndNotSent",
     fullBlocks(100, 64),
     {noteOn(99, 60), noteOn(100, 61), noteOn(150, 62)},
     {"process 64", "events 35:903C64", "process 36"}},
    {"SysexDumpsSentWhole",
     fullBlocks(64, 64),
     {sysex(5), {9, {0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7}}},
     {"events 5:F07D01F7 9:F07D010203F7", "process 64"}},
    {"ABlockHostsBlockOfNoFramesCarriesNoEvents",
     plannedBlocks(64, 32, kPerCall, {0, 32}),
     {noteOn(0, 60)},
     {"process 0", "events 0:903C64", "process 32", "process 32"}},
    {"ABlockHostsShortBlocksTakeTheEventsTheyHold",
     plannedBlocks(40, 64, kPerCall, {10, 5}),
     {noteOn(12, 60), noteOn(30, 61)},
     {"process 10", "events 2:903C64", "process 5", "events 15:903D64", "process 25"}},
    {"ABlockHostsBlockShortenedAtTheLimit",
     plannedBlocks(64, 64, 2, {64}),
     {noteOn(0, 60), noteOn(1, 61), noteOn(2, 62)},
     {"events 0:903C64 1:903D64", "process 2", "events 0:903E64", "process 62"}},
};

// Counts colons, since each event is written with exactly one: "events 0:903C64 10:903D64" gives
// 2. Lines for process calls are skipped.
std::int64_t eventsIn(const std::vector<std::string>& calls)
{
    std::int64_t count = 0;
    for (const std::string& call : calls)
        if (call.rfind("events", 0) == 0)
            count += std::count(call.begin(), call.end(), ':');
    return count;
}

class BlockLoopTable : public testing::TestWithParam<BlockLoopCase>
{
};

TEST_P(BlockLoopTable, MakesTheseCallsAndCountsThem)
{
    const BlockLoopCase& row = GetParam();
    const RenderResult result = renderThroughRecorder(row.render, row.events);
    EXPECT_EQ(gCalls, row.calls);
    // Counts events delivered, not events passed in: the row with notes at 99, 100 and 150 in a
    // render of 100 frames expects 1.
    EXPECT_EQ(result.eventsSent, eventsIn(row.calls));
    // Blocks of no frames count too, so the pile of 300 events on frame 0 expects 2 blocks.
    EXPECT_EQ(result.blocks,
              std::count_if(row.calls.begin(), row.calls.end(),
                            [](const std::string& call) { return call.rfind("process", 0) == 0; }));
}

// Every block's samples land at its own frames of the render, the progress is told after every
// block, and nothing is lost where the blocks are shortened or of no frames.
TEST_P(BlockLoopTable, KeepsEveryBlockAtItsFramesAndTellsTheProgress)
{
    const BlockLoopCase& row = GetParam();
    std::vector<std::int64_t> progress;
    const RenderResult result = renderThroughRecorder(row.render, row.events, &progress);
    // Stops the test on a wrong length, because the loop below takes its bounds from this vector.
    ASSERT_EQ(result.left.size(), static_cast<std::size_t>(row.render.totalFrames));
    for (std::size_t frame = 0; frame < result.left.size(); ++frame)
    {
        // Exact comparison is right here: a float holds every whole number up to 2^24, and the
        // longest render in the table has 1024 frames.
        ASSERT_EQ(result.left[frame], static_cast<float>(frame)) << "frame " << frame;
        ASSERT_EQ(result.right[frame], -static_cast<float>(frame)) << "frame " << frame;
    }
    ASSERT_EQ(progress.size(), static_cast<std::size_t>(result.blocks));
    // Equal neighbours pass, as they must: a block of no frames repeats the count before it. The
    // pile on frame 10 reports 10, 10, 10 and then 64.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), row.render.totalFrames);
}

INSTANTIATE_TEST_SUITE_P(Contract, BlockLoopTable, testing::ValuesIn(kBlockLoopCases), RowName());

// What the plug-in declares and what the render is asked for: refused with a HostError where
// implausible, else rendered in buffers for every channel declared, two at least, with silent
// inputs and cleared outputs.
struct SetupCase
{
    const char* name;
    VstInt32 inputs;
    VstInt32 outputs;
    Render render;
    bool refused;
};

void PrintTo(const SetupCase& row, std::ostream* out)
{
    *out << row.name;
}

// The channel limit is inclusive: kMaxRenderChannels is rendered and one more is refused. A plan
// of 65 is refused for a block size of 64 even when it comes third; that row asks for 256 frames
// so that 182 are still left after the first two blocks, and the end of the render cannot hide the
// overlong plan.
const std::vector<SetupCase> kSetupCases = {
    {"NoChannels", 0, 0, fullBlocks(100, 64), false},
    {"OneOutput", 0, 1, fullBlocks(100, 64), false},
    {"OneInputOneOutput", 1, 1, fullBlocks(100, 64), false},
    {"AsManyChannelsAsARenderTakes", kMaxRenderChannels, kMaxRenderChannels, fullBlocks(100, 64),
     false},
    {"NegativeOutputs", 2, -1, fullBlocks(100, 64), true},
    {"MoreOutputsThanARenderTakes", 2, kMaxRenderChannels + 1, fullBlocks(100, 64), true},
    {"MoreOutputsThanARenderTakesWithABlockHost", 2, kMaxRenderChannels + 1,
     plannedBlocks(100, 64, kPerCall, {64}), true},
    {"NegativeInputs", -1, 2, fullBlocks(100, 64), true},
    {"MoreInputsThanARenderTakes", kMaxRenderChannels + 1, 2, fullBlocks(100, 64), true},
    {"BlocksOfNoFrames", 2, 2, fullBlocks(100, 0), true},
    {"NoEventsABlock", 2, 2, fullBlocks(100, 64, 0), true},
    {"APlanLongerThanTheBlock", 2, 2, plannedBlocks(100, 64, kPerCall, {65}), true},
    {"APlanLongerThanTheBlockAfterOthers", 2, 2, plannedBlocks(256, 64, kPerCall, {64, 10, 65}),
     true},
    {"ANegativePlan", 2, 2, plannedBlocks(100, 64, kPerCall, {-1}), true},
};

class SetupTable : public testing::TestWithParam<SetupCase>
{
protected:
    // Runs after a failed test as well, so the tests that rely on two inputs and two outputs never
    // see a row's counts.
    void TearDown() override { gInputs = gOutputs = 2; }
};

TEST_P(SetupTable, IsRefusedOrRendered)
{
    const SetupCase& row = GetParam();
    gInputs = row.inputs;
    gOutputs = row.outputs;
    // Frame 70 lies in the second block of 64, at offset 6, so an accepted row also shows that
    // events are placed correctly with its channel counts.
    const std::vector<TimedEvent> events = {noteOn(70, 60)};
    // The exception may come from any step of the render, since a bad plan is seen only when its
    // block is reached.
    if (row.refused)
        EXPECT_THROW(renderThroughRecorder(row.render, events), HostError);
    else
    {
        renderThroughRecorder(row.render, events);
        // One list serves every accepted row because they all render 100 frames in blocks of 64.
        // The exact match also fails on the notes the plug-in adds for inputs that are not silent
        // or outputs that are not cleared.
        EXPECT_EQ(gCalls,
                  (std::vector<std::string>{"process 64", "events 6:903C64", "process 36"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Setups, SetupTable, testing::ValuesIn(kSetupCases), RowName());
} // namespace
