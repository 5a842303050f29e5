// Nothing on the VST3 build's real-time path touches the heap either: process, and setProcessing,
// which hosts may call from their processing thread.
#include "host/Vst3Host.h"
#include "tests/support/EventScripts.h"
#include "tests/support/TestHostName.h"
#include "tests/validator/HeapCallCounter.h"
#include "tests/validator/ProcessingCases.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
// The VST3 build's process, loaded through GetPluginFactory: the same busy piece in blocks of
// 1000 frames, then a block of more than 255 note events with system exclusive among them.
TEST(NoAllocation, NoneDuringTheVst3Process)
{
    std::vector<ScriptBlock> blocks = inBlocksOf(1000, kCaseFrames, busyTimeline(kCaseFrames, 1));
    ScriptBlock crowded{512, {}};
    for (int i = 0; i < 300; ++i)
        crowded.events.push_back({i, {0x90, static_cast<unsigned char>(i & 0x7F), 100}});
    crowded.events.push_back({300, {0xF0, 0x7D, 0x01, 0xF7}});
    blocks.push_back(crowded);
    std::deque<Vst3EventList> lists(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        for (const TimedEvent& event : blocks[i].events)
            lists[i].addMidi(static_cast<vst3::int32>(event.frame), event.bytes);
    }

    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    plugin.start(44100.0, 1000);
    std::vector<float> left(1000), right(1000);
    HeapCallCounter counter;
    const long before = counter.calls();
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        counter.enter();
        plugin.processor()->setProcessing(1);
        plugin.process(static_cast<vst3::int32>(blocks[i].frames), left.data(), right.data(),
                       &lists[i]);
        counter.leave();
    }
    EXPECT_EQ(counter.calls() - before, 0);
    RecordProperty("blocks", static_cast<int>(blocks.size()));
}
} // namespace
