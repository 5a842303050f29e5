// Nothing on the LV2 build's real-time path touches the heap either.
#include "tests/support/HostEvents.h"
#include "tests/support/Lv2Runs.h"
#include "tests/validator/HeapCallCounter.h"
#include "tests/validator/ProcessingCases.h"

#include <gtest/gtest.h>

namespace
{
// The LV2 build's run(), loaded through lilv: the same busy piece in runs of 1000 frames, then a
// run of more than 255 events with other atoms and system exclusive among them.
TEST(NoAllocation, NoneDuringTheLv2Run)
{
    std::vector<Lv2Run> runs = inRunsOf(1000, kCaseFrames, busyTimeline(kCaseFrames, 1));
    Lv2Run crowded{512, {}};
    for (int i = 0; i < 300; ++i)
        crowded.events.push_back({i, {0x90, static_cast<unsigned char>(i & 0x7F), 100}});
    crowded.events.push_back({300, {0xF0, 0x7D, 0x01, 0xF7}});
    crowded.events.push_back({301, {1, 0, 0, 0}, LV2_ATOM__Int});
    runs.push_back(crowded);

    Lv2Instance instance(builtPlugin());
    instance.activate();
    HeapCallCounter counter;
    const long before = counter.calls();
    for (const Lv2Run& run : runs)
    {
        std::vector<float> left(run.frames);
        std::vector<float> right(run.frames);
        const GuardedSequence sequence(builtPlugin().urids(), run.events);
        instance.connectSequence(sequence.get());
        instance.connectOutputs(left.data(), right.data());
        counter.enter();
        instance.run(run.frames);
        counter.leave();
    }
    EXPECT_EQ(counter.calls() - before, 0);
    RecordProperty("runs", static_cast<int>(runs.size()));
}

// Ardour switches an LV2 instance on from its audio thread, so switching off and on again, which
// starts the instrument afresh, is held to the rule of run(): the first activate, and a
// deactivate and activate after notes that still sound.
TEST(NoAllocation, NoneWhenTheLv2InstanceIsSwitchedOffAndOn)
{
    struct Step
    {
        const char* name;
        void (Lv2Instance::*call)();
    };
    const Step steps[] = {
        {"the first activate", &Lv2Instance::activate},
        {"deactivate", &Lv2Instance::deactivate},
        {"activate again", &Lv2Instance::activate},
    };
    Lv2Instance instance(builtPlugin());
    HeapCallCounter counter;
    for (const Step& step : steps)
    {
        const long before = counter.calls();
        counter.enter();
        (instance.*step.call)();
        counter.leave();
        EXPECT_EQ(counter.calls() - before, 0) << step.name;
        if (step.call == &Lv2Instance::activate)
            renderRuns(instance, inRunsOf(256, 1024, {noteOn(0, 60), noteOn(7, 67)}),
                       GuardedEdge::end);
    }
}
} // namespace
