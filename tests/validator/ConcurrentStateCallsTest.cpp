// The CLAP, VST3 and LV2 builds processing on one thread while another makes the state calls
// their formats forbid during processing (activate, deactivate, reset, setActive), over and over:
// each call is refused or comes between blocks, so every block is rendered in full or refused with
// nothing written, never cut short or written in part. Which blocks are refused depends on the
// interleaving, so only that every block is one or the other is checked. A ThreadSanitizer build
// runs these tests to find any state the two threads touch unguarded.
#include "tests/support/ClapRuns.h"
#include "tests/support/Lv2Runs.h"
#include "tests/support/TestHostName.h"
#include "tests/support/ValidSample.h"

#include "host/Vst3Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
constexpr std::uint32_t kFrames = 256;
constexpr int kBlocks = 2000;

// Two NaN-filled channels for one block.
struct Outputs
{
    std::vector<float> left = std::vector<float>(kFrames, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> right = left;

    bool untouched() const
    {
        auto isNan = [](float s) { return std::isnan(s); };
        return std::all_of(left.begin(), left.end(), isNan) &&
               std::all_of(right.begin(), right.end(), isNan);
    }
    bool written() const { return countInvalidSamples(left) + countInvalidSamples(right) == 0; }
};

// Runs `block` kBlocks times on this thread, while another thread makes `stateCalls` until they
// are done; `block` renders into the outputs it is given and says whether the plug-in took it.
// Counts each block that is neither taken and written in full nor refused and left untouched.
void blocksWhileCalling(const std::function<void()>& stateCalls,
                        const std::function<bool(Outputs&)>& block)
{
    std::atomic<bool> done{false};
    std::thread caller(
        [&]
        {
            while (!done.load())
                stateCalls();
        });
    int partial = 0;
    int taken = 0;
    for (int i = 0; i < kBlocks; ++i)
    {
        Outputs outputs;
        const bool accepted = block(outputs);
        taken += accepted;
        partial += accepted ? !outputs.written() : !outputs.untouched();
    }
    done = true;
    caller.join();
    EXPECT_EQ(partial, 0) << "blocks written in part or taken without being written";
    testing::Test::RecordProperty("blocks", kBlocks);
    testing::Test::RecordProperty("taken", taken);
}

TEST(StateCalls, ConcurrentlyWithClapProcess)
{
    ProcessingClapInstance started(44100.0, kFrames);
    ClapEventList events;
    events.add(clapMidi(3, 0x90, 69, 100));
    blocksWhileCalling(
        [&]
        {
            started.instance.deactivate();
            started.instance.activate(48000.0, 1, kFrames);
            started.instance.reset();
        },
        [&](Outputs& outputs)
        {
            ClapBlock block(outputs.left.data(), outputs.right.data(), kFrames, events.inputs());
            return started.instance.process(block.record()) == CLAP_PROCESS_CONTINUE;
        });
}

TEST(StateCalls, ConcurrentlyWithVst3Process)
{
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    plugin.start(44100.0, kFrames);
    Vst3EventList events;
    events.addMidi(3, {0x90, 69, 100});
    blocksWhileCalling(
        [&]
        {
            plugin.component()->setActive(0);
            plugin.component()->setActive(1);
        },
        [&](Outputs& outputs)
        {
            return plugin.process(kFrames, outputs.left.data(), outputs.right.data(), &events) ==
                   vst3::kResultOk;
        });
}

// LV2's run answers nothing: a run refused is one that wrote nothing.
TEST(StateCalls, ConcurrentlyWithLv2Run)
{
    Lv2Instance instance(builtPlugin());
    instance.activate();
    const GuardedSequence note(builtPlugin().urids(), {{3, {0x90, 69, 100}}});
    instance.connectSequence(note.get());
    blocksWhileCalling(
        [&]
        {
            instance.deactivate();
            instance.activate();
        },
        [&](Outputs& outputs)
        {
            instance.connectOutputs(outputs.left.data(), outputs.right.data());
            instance.run(kFrames);
            return !outputs.untouched();
        });
}
} // namespace
