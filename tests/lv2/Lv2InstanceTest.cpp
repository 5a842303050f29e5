// Instances through lilv: what a host without urid:map gets, switching off and on, instances side
// by side, and the sample rate, which does not change the pitch.
#include "tests/support/HostEvents.h"
#include "tests/support/Lv2Runs.h"
#include "tests/support/SameBits.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<Lv2Run> kHeldNote = inRunsOf(256, 2048, {noteOn(3, 69), noteOn(900, 76)});

RenderResult freshRender(const std::vector<Lv2Run>& runs, double sampleRate = 44100.0)
{
    Lv2Instance instance(builtPlugin(), sampleRate);
    instance.activate();
    return renderRuns(instance, runs, GuardedEdge::end);
}

TEST(Lv2Instance, NoInstanceForAHostWithoutUridMap)
{
    const LV2_Feature* const none[] = {nullptr};
    EXPECT_EQ(lilv_plugin_instantiate(builtPlugin().plugin(), 44100.0, none), nullptr);
}

// LV2 wants an instance switched off and on again to keep nothing of its history: the notes held
// before are gone and every voice starts afresh.
TEST(Lv2Instance, SwitchedOffAndOnAgainItPlaysAsANewInstance)
{
    Lv2Instance instance(builtPlugin());
    instance.activate();
    renderRuns(instance, inRunsOf(512, 1500, {noteOn(0, 60), noteOn(10, 64)}), GuardedEdge::end);
    instance.deactivate();
    instance.activate();
    EXPECT_TRUE(sameBits(renderRuns(instance, kHeldNote, GuardedEdge::end).left,
                         freshRender(kHeldNote).left));
}

TEST(Lv2Instance, InstancesSideBySideShareNothing)
{
    const std::vector<Lv2Run> other = inRunsOf(256, 2048, {noteOn(0, 40), noteOn(1, 41)});
    Lv2Instance first(builtPlugin());
    Lv2Instance second(builtPlugin());
    first.activate();
    second.activate();
    RenderResult firstRender;
    RenderResult secondRender;
    for (std::size_t i = 0; i < kHeldNote.size(); ++i)
    {
        const RenderResult a = renderRuns(first, {kHeldNote[i]}, GuardedEdge::end);
        const RenderResult b = renderRuns(second, {other[i]}, GuardedEdge::end);
        firstRender.left.insert(firstRender.left.end(), a.left.begin(), a.left.end());
        secondRender.left.insert(secondRender.left.end(), b.left.begin(), b.left.end());
    }
    EXPECT_TRUE(sameBits(firstRender.left, freshRender(kHeldNote).left));
    EXPECT_TRUE(sameBits(secondRender.left, freshRender(other).left));
}

TEST(Lv2Instance, TheSampleRateDoesNotChangeThePitch)
{
    const std::vector<float> atConcertRate = freshRender(kHeldNote).left;
    for (double rate : {22050.0, 48000.0, 96000.0})
        EXPECT_TRUE(sameBits(freshRender(kHeldNote, rate).left, atConcertRate)) << rate;
}
} // namespace
