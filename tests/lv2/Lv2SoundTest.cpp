// The LV2 build against the VST 2.4 module: for each script of the shared table, and for the
// atoms only LV2 can send, the bundle loaded through lilv gives, bit for bit, what the module
// gives for the same MIDI events at the same frames through our host library. Every run writes
// into buffers against guard pages, at one end and then the other, from a read-only sequence, so
// a write outside the host's buffers or a read past the sequence faults.
#include "tests/support/EventScripts.h"
#include "tests/support/HostEvents.h"
#include "tests/support/Lv2Runs.h"
#include "tests/support/ModuleRender.h"
#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

namespace
{
struct Lv2Script
{
    std::string name;
    std::vector<Lv2Run> runs;
    // The MIDI the module must be given for the same sound, where the runs hold events that the
    // wrapper moves (earlier than the one before, past the run's end); none: the runs' own.
    std::vector<TimedEvent> sameAs = {};
};

std::vector<TimedEvent> moduleTimeline(const Lv2Script& script)
{
    return script.sameAs.empty() ? midiTimeline(script.runs) : script.sameAs;
}

void PrintTo(const Lv2Script& script, std::ostream* out)
{
    *out << script.name;
}

SequenceEvent atomOf(std::int64_t frame, const char* type, std::vector<unsigned char> body)
{
    return {frame, std::move(body), type};
}

SequenceEvent midiOf(const TimedEvent& event)
{
    return {event.frame, event.bytes};
}

std::vector<Lv2Script> eventScripts()
{
    std::vector<Lv2Script> scripts;
    for (const EventScript& shared : sharedEventScripts())
        scripts.push_back({shared.name, lv2RunsOf(shared.blocks)});
    scripts.push_back(
        {"NonMidiAtomsAndSystemExclusiveAreSkipped",
         {{1024,
           {atomOf(10, LV2_ATOM__Int, {0x90, 60, 100, 0}),
            atomOf(20, "urn:quelbor:test:not-midi", {0x90, 62, 100}), midiOf(sysex(30)),
            midiOf(noteOn(40, 64)), atomOf(50, LV2_ATOM__Long, {0x80, 64, 0, 0, 0, 0, 0, 0}),
            atomOf(60, LV2_ATOM__Chunk, {}), midiOf({700, {0xF0, 0x90, 0xF7}}),
            midiOf(noteOff(800, 64))}}}});
    scripts.push_back({"AnEventEarlierThanTheOneBeforeIsTakenAtThatOnesFrame",
                       {{1024,
                         {midiOf(noteOn(300, 60)), midiOf(noteOn(100, 64)),
                          midiOf(noteOff(700, 60)), midiOf(noteOff(600, 64))}}},
                       {noteOn(300, 60), noteOn(300, 64), noteOff(700, 60), noteOff(700, 64)}});
    scripts.push_back(
        {"AnEventPastTheRunsEndIsTakenAtItsEnd",
         {{512, {midiOf(noteOn(10, 60)), midiOf(noteOn(900, 64)), midiOf(noteOn(512, 67))}},
          {512, {midiOf(noteOff(0, 60)), midiOf(noteOff(400, 64)), midiOf(noteOff(401, 67))}}},
         {noteOn(10, 60), noteOn(512, 64), noteOn(512, 67), noteOff(512, 60), noteOff(912, 64),
          noteOff(913, 67)}});
    return scripts;
}

class Lv2Sound : public testing::TestWithParam<Lv2Script>
{
};

TEST_P(Lv2Sound, SameBitsAsTheVstModuleWithinTheHostsBuffers)
{
    const Lv2Script& script = GetParam();
    const RenderResult expected = moduleRender(moduleTimeline(script), totalFrames(script.runs));
    for (GuardedEdge edge : {GuardedEdge::start, GuardedEdge::end})
    {
        Lv2Instance instance(builtPlugin());
        instance.activate();
        const RenderResult actual = renderRuns(instance, script.runs, edge);
        const char* edgeName = edge == GuardedEdge::start ? "start" : "end";
        EXPECT_TRUE(sameBits(actual.left, expected.left)) << "left, guarded at the " << edgeName;
        EXPECT_TRUE(sameBits(actual.right, expected.right)) << "right, guarded at the " << edgeName;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Lv2Sound, testing::ValuesIn(eventScripts()), RowName());

// A script that makes no sound would compare equal for a plug-in that plays nothing.
TEST(Lv2SoundScripts, EveryScriptSounds)
{
    for (const Lv2Script& script : eventScripts())
    {
        const RenderResult render = moduleRender(moduleTimeline(script), totalFrames(script.runs));
        EXPECT_TRUE(std::any_of(render.left.begin(), render.left.end(),
                                [](float sample) { return sample != 0.0f; }))
            << script.name;
    }
}
} // namespace
