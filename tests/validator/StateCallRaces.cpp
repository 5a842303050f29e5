/*
 * Races audio blocks on the calling thread against state calls on a second one, behind one
 * interface for the CLAP, VST3 and LV2 builds. Each adapter sets its plug-in up for processing and
 * reports whether a block was taken. race() fills the buffers with NaN before each block, so that
 * samples left unwritten show, and sorts the outcomes into taken and partial. The threads share
 * the atomics in race() and the plug-in instance itself.
 */
#include "tests/validator/StateCallRaces.h"

#include "host/Vst3Host.h"
#include "tests/support/ClapRuns.h"
#include "tests/support/Lv2Runs.h"
#include "tests/support/TestHostName.h"
#include "tests/support/ValidSample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
class RacedClap final : public RacedInstance
{
public:
    RacedClap() { events.add(clapMidi(3, 0x90, 69, 100)); }

    void stateCalls() override
    {
        started.instance.deactivate();
        // Comes back at 48000 Hz though the instance started at 44100, so a round also changes the
        // rate.
        started.instance.activate(48000.0, 1, kRaceFrames);
        started.instance.reset();
    }

    bool block(float* left, float* right) override
    {
        record.output().data32[0] = left;
        record.output().data32[1] = right;
        // Any other status, CLAP_PROCESS_SLEEP included, counts as a refusal.
        return started.instance.process(record.record()) == CLAP_PROCESS_CONTINUE;
    }

private:
    ProcessingClapInstance started{44100.0, kRaceFrames};
    // Declared before `record`, which takes its inputs when constructed.
    ClapEventList events;
    // Made once, each block pointing it at its buffers: a record of its own would allocate.
    ClapBlock record{nullptr, nullptr, kRaceFrames, events.inputs()};
};

class RacedVst3 final : public RacedInstance
{
public:
    RacedVst3()
    {
        plugin.start(44100.0, kRaceFrames);
        events.addMidi(3, {0x90, 69, 100});
    }

    void stateCalls() override
    {
        plugin.component()->setActive(0);
        plugin.component()->setActive(1);
    }

    bool block(float* left, float* right) override
    {
        return plugin.process(kRaceFrames, left, right, &events) == vst3::kResultOk;
    }

private:
    // Declared before the plug-in so that it is destroyed after it.
    Vst3Module module{QUELBOR_VST3_BUNDLE};
    Vst3Plugin plugin{module, kTestHostName};
    Vst3EventList events;
};

// LV2's run answers nothing: a run refused is one that wrote nothing.
class RacedLv2 final : public RacedInstance
{
public:
    RacedLv2()
    {
        instance.activate();
        instance.connectSequence(note.get());
    }

    void stateCalls() override
    {
        instance.deactivate();
        instance.activate();
    }

    bool block(float* left, float* right) override
    {
        instance.connectOutputs(left, right);
        instance.run(kRaceFrames);
        // Relies on the NaN that race() writes first. One channel written is enough to count as
        // taken, so a run that fills only one shows up as partial.
        return !std::isnan(left[0]) || !std::isnan(right[0]);
    }

private:
    Lv2Instance instance{builtPlugin()};
    GuardedSequence note{builtPlugin().urids(), {{3, {0x90, 69, 100}}}};
};

bool allNan(const std::vector<float>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](float s) { return std::isnan(s); });
}

// Gives each adapter a plain function that fits RaceCase::make; nothing is loaded until a test
// calls it.
template <typename Raced> std::unique_ptr<RacedInstance> raced()
{
    return std::make_unique<Raced>();
}
} // namespace

void PrintTo(const RaceCase& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<RaceCase> raceCases()
{
    return {{"Clap", raced<RacedClap>}, {"Vst3", raced<RacedVst3>}, {"Lv2", raced<RacedLv2>}};
}

// The other thread makes one round of calls as each block starts, so that they fall during
// blocks and between them; calls made back to back would hold the instance nearly all the time.
RaceCounts race(RacedInstance& instance, int blocks, RealtimeObserver* observer)
{
    std::atomic<int> started{0};
    std::atomic<bool> running{false};
    std::atomic<bool> done{false};
    std::thread caller(
        [&]
        {
            running = true;
            int seen = 0;
            while (!done.load())
            {
                // Blocks that started since the last look share one round: going from 3 to 6 makes
                // one, not three.
                const int now = started.load();
                if (now == seen)
                {
                    std::this_thread::yield();
                    continue;
                }
                seen = now;
                instance.stateCalls();
            }
        });
    // Waits until the thread runs, so that the cost of starting it falls before the observer is
    // entered.
    while (!running.load())
        std::this_thread::yield();
    std::vector<float> left(kRaceFrames);
    std::vector<float> right(kRaceFrames);
    RaceCounts counts;
    if (observer != nullptr)
        observer->enter();
    for (int i = 0; i < blocks; ++i)
    {
        // Refilled each time, since a block taken earlier has overwritten the NaN.
        std::fill(left.begin(), left.end(), std::numeric_limits<float>::quiet_NaN());
        std::fill(right.begin(), right.end(), std::numeric_limits<float>::quiet_NaN());
        // Raised before the block is processed, so the other thread's round can overlap it.
        ++started;
        const bool taken = instance.block(left.data(), right.data());
        ++counts.blocks;
        counts.taken += taken;
        const bool whole = countInvalidSamples(left) + countInvalidSamples(right) == 0;
        // A taken block is partial if any sample is invalid, a refused one if any sample was
        // written.
        counts.partial += taken ? !whole : !(allNan(left) && allNan(right));
    }
    if (observer != nullptr)
        observer->leave();
    // Set after the observer is left, keeping the thread's end out of its count. The join must
    // come before returning, because the thread uses this function's locals.
    done = true;
    caller.join();
    return counts;
}
