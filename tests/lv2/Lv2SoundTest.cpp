// The LV2 build against the VST 2.4 module: for each script of runs and events, the bundle loaded
// through lilv gives, bit for bit, what the module gives for the same MIDI events at the same
// frames through our host library. Every run writes into buffers against guard pages, at one end
// and then the other, from a read-only sequence, so a write outside the host's buffers or a read
// past the sequence faults.
#include "host/Host.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "synth/Quelbor.h"
#include "tests/support/HostEvents.h"
#include "tests/support/Lv2Runs.h"
#include "tests/support/RenderFrames.h"
#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

namespace
{
struct EventScript
{
    std::string name;
    std::vector<Lv2Run> runs;
    // The MIDI the module must be given for the same sound, where the runs hold events that the
    // wrapper moves (earlier than the one before, past the run's end); none: the runs' own.
    std::vector<TimedEvent> sameAs = {};
};

std::vector<TimedEvent> moduleTimeline(const EventScript& script)
{
    return script.sameAs.empty() ? midiTimeline(script.runs) : script.sameAs;
}

void PrintTo(const EventScript& script, std::ostream* out)
{
    *out << script.name;
}

RenderResult vstRender(const std::vector<TimedEvent>& timeline, std::int64_t frames)
{
    PluginLibrary library(QUELBOR_MODULE_PATH);
    Host host;
    PluginInstance instance(host, library.entry());
    instance.start(44100.0f, 512);
    return renderFrames(instance, timeline, frames);
}

// Eight notes and a ninth on one frame, two of the eight released with the ninth's note-off
// between them, and a note that takes a freed voice.
std::vector<TimedEvent> chordAndDroppedNinth()
{
    std::vector<TimedEvent> events;
    for (int note = 60; note <= 68; ++note)
        events.push_back(noteOn(100, note));
    events.push_back(noteOff(3000, 61));
    events.push_back(noteOff(3000, 68));
    events.push_back(noteOff(3000, 63));
    events.push_back(noteOn(3001, 80));
    return events;
}

// 300 events spread over one run: notes starting and stopping on every voice, some held.
std::vector<TimedEvent> threeHundredSpread()
{
    std::vector<TimedEvent> events;
    for (int i = 0; i < 150; ++i)
    {
        const int note = 30 + i % 50;
        events.push_back(noteOn(13 * i, note));
        events.push_back(i % 7 == 0 ? midi(13 * i + 5, 0xB0, 1, 64) : noteOff(13 * i + 5, note));
    }
    return events;
}

// 300 events on one frame, the only sounding ones last: they lie beyond the first call's.
std::vector<TimedEvent> threeHundredOnOneFrame()
{
    static_assert(Quelbor::kMaxEventsPerCall < 290, "the notes must come in a later call");
    std::vector<TimedEvent> events;
    for (int i = 0; i < 290; ++i)
        events.push_back(midi(100, 0xB0, 1, static_cast<unsigned char>(i & 0x7F)));
    for (int note = 60; note < 70; ++note)
        events.push_back(noteOn(100, note));
    return events;
}

// A short piece whose events fall on run boundaries and between them for every run size here.
std::vector<TimedEvent> piece()
{
    return {noteOn(0, 69),     noteOn(1, 57),    noteOn(36, 60),    noteOn(37, 64),
            noteOff(511, 57),  noteOn(512, 67),  noteOff(513, 60),  midi(1000, 0xE0, 0, 0x50),
            noteOff(2047, 69), noteOn(2048, 72), noteOn(4095, 76),  noteOff(4096, 64),
            noteOff(4096, 67), noteOn(4096, 64), noteOff(6000, 72), noteOff(8191, 64)};
}

SequenceEvent atomOf(std::int64_t frame, const char* type, std::vector<unsigned char> body)
{
    return {frame, std::move(body), type};
}

SequenceEvent midiOf(const TimedEvent& event)
{
    return {event.frame, event.bytes};
}

std::vector<EventScript> eventScripts()
{
    std::vector<EventScript> scripts = {
        {"NoteAtAnOddOffset", inRunsOf(512, 4096, {noteOn(1001, 69), noteOff(3333, 69)})},
        {"ChordOfEightAndADroppedNinth", inRunsOf(512, 8192, chordAndDroppedNinth())},
        {"NoteOffAndNoteOnOnOneFrame",
         inRunsOf(512, 2048,
                  {noteOn(10, 60), noteOff(700, 60), noteOn(700, 64), noteOn(700, 67),
                   noteOff(700, 67), noteOff(1024, 64), noteOn(1024, 64)})},
        {"VelocityZeroIsANoteOff",
         inRunsOf(512, 2048,
                  {noteOn(5, 60), noteOn(6, 62), midi(900, 0x90, 60, 0), noteOn(901, 72)})},
        {"ThreeHundredEventsInOneRun", inRunsOf(4096, 4096, threeHundredSpread())},
        {"ThreeHundredEventsOnOneFrame", inRunsOf(1024, 1024, threeHundredOnOneFrame())},
        {"EmptySequencesAndRunsOfNoFrames",
         {{0, {midiOf(noteOn(0, 60))}},
          {0, {}},
          {300, {}},
          {0, {midiOf(noteOff(0, 60)), midiOf(noteOn(0, 62))}},
          {212, {midiOf(noteOn(5, 64))}},
          {512, {}}}},
        {"NonMidiAtomsAndSystemExclusiveAreSkipped",
         {{1024,
           {atomOf(10, LV2_ATOM__Int, {0x90, 60, 100, 0}),
            atomOf(20, "urn:quelbor:test:not-midi", {0x90, 62, 100}), midiOf(sysex(30)),
            midiOf(noteOn(40, 64)), atomOf(50, LV2_ATOM__Long, {0x80, 64, 0, 0, 0, 0, 0, 0}),
            atomOf(60, LV2_ATOM__Chunk, {}), midiOf({700, {0xF0, 0x90, 0xF7}}),
            midiOf(noteOff(800, 64))}}}},
        {"AnEventEarlierThanTheOneBeforeIsTakenAtThatOnesFrame",
         {{1024,
           {midiOf(noteOn(300, 60)), midiOf(noteOn(100, 64)), midiOf(noteOff(700, 60)),
            midiOf(noteOff(600, 64))}}},
         {noteOn(300, 60), noteOn(300, 64), noteOff(700, 60), noteOff(700, 64)}},
        {"AnEventPastTheRunsEndIsTakenAtItsEnd",
         {{512, {midiOf(noteOn(10, 60)), midiOf(noteOn(900, 64)), midiOf(noteOn(512, 67))}},
          {512, {midiOf(noteOff(0, 60)), midiOf(noteOff(400, 64)), midiOf(noteOff(401, 67))}}},
         {noteOn(10, 60), noteOn(512, 64), noteOn(512, 67), noteOff(512, 60), noteOff(912, 64),
          noteOff(913, 67)}},
        {"ARunOfAMillionFrames",
         {{1 << 20,
           {midiOf(noteOn(1, 69)), midiOf(noteOn(700001, 72)), midiOf(noteOff(1000000, 69))}}}},
    };
    for (std::uint32_t runFrames : {1u, 37u, 512u, 4096u})
        scripts.push_back(
            {"PieceInRunsOf" + std::to_string(runFrames), inRunsOf(runFrames, 8192, piece())});
    return scripts;
}

class Lv2Sound : public testing::TestWithParam<EventScript>
{
};

TEST_P(Lv2Sound, SameBitsAsTheVstModuleWithinTheHostsBuffers)
{
    const EventScript& script = GetParam();
    const RenderResult expected = vstRender(moduleTimeline(script), totalFrames(script.runs));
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
    for (const EventScript& script : eventScripts())
    {
        const RenderResult render = vstRender(moduleTimeline(script), totalFrames(script.runs));
        EXPECT_TRUE(std::any_of(render.left.begin(), render.left.end(),
                                [](float sample) { return sample != 0.0f; }))
            << script.name;
    }
}
} // namespace
