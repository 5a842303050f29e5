// The VST3 build against the VST 2.4 module: for each script of the shared table, handed over as
// a VST3 host makes note events of MIDI, and for the events only VST3 can send, the bundle loaded
// through GetPluginFactory gives, bit for bit, what the module gives for the same notes at the
// same frames. Every block is written into buffers against guard pages, at one end and then the
// other, that hold NaN beforehand.
#include "tests/support/EventScripts.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/HostEvents.h"
#include "tests/support/ModuleRender.h"
#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"
#include "tests/vst3/Vst3Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace vst3;

namespace
{
// One process call: its frames, the MIDI a host turns into its events, then events as they are.
struct Vst3Block
{
    std::uint32_t frames;
    std::vector<TimedEvent> midi;
    std::vector<Event> events;
};

struct Vst3Script
{
    std::string name;
    std::vector<Vst3Block> blocks;
    // What the module is given for the same notes, frames from the start.
    std::vector<TimedEvent> moduleTimeline;
};

void PrintTo(const Vst3Script& script, std::ostream* out)
{
    *out << script.name;
}

Vst3Script fromShared(const EventScript& shared)
{
    Vst3Script script{shared.name, {}, timelineOf(shared.blocks)};
    for (const ScriptBlock& block : shared.blocks)
        script.blocks.push_back({block.frames, block.events, {}});
    return script;
}

Event eventAt(int32 offset, Event::EventTypes type)
{
    Event event{};
    event.sampleOffset = offset;
    event.type = type;
    return event;
}

Event noteOnEvent(int32 offset, int16 channel, int16 pitch, float velocity)
{
    Event event = eventAt(offset, Event::kNoteOnEvent);
    event.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
    return event;
}

Event noteOffEvent(int32 offset, int16 channel, int16 pitch)
{
    Event event = eventAt(offset, Event::kNoteOffEvent);
    event.noteOff = {channel, pitch, 0.5f, -1, 0.0f};
    return event;
}

Event pressureEvent(int32 offset, int16 pitch, float pressure)
{
    Event event = eventAt(offset, Event::kPolyPressureEvent);
    event.polyPressure = {0, pitch, pressure, -1};
    return event;
}

// 290 poly pressure events and then ten note-ons, all on one frame: the notes lie beyond the
// first 255 events.
Vst3Block threeHundredNoteEventsOnOneFrame()
{
    Vst3Block block{1024, {}, {}};
    for (int i = 0; i < 290; ++i)
        block.events.push_back(pressureEvent(100, static_cast<int16>(i & 0x7F), 0.5f));
    for (int16 note = 60; note < 70; ++note)
        block.events.push_back(noteOnEvent(100, 0, note, 0.8f));
    return block;
}

std::vector<TimedEvent> threeHundredOnOneFrameForTheModule()
{
    std::vector<TimedEvent> events;
    for (int i = 0; i < 290; ++i)
        events.push_back(midi(100, 0xA0, static_cast<unsigned char>(i & 0x7F), 64));
    for (int note = 60; note < 70; ++note)
        events.push_back(noteOn(100, note));
    return events;
}

// Velocities that round to 0 still start notes, on any channel; a note-on of velocity 0 stops
// its key; events of another bus, of pitches out of range and of kinds without a note are
// skipped; an offset before the previous event's is taken at that one, one past the block at its
// end.
Vst3Script notesAsVst3SendsThem()
{
    Vst3Block first{512, {}, {}};
    first.events.push_back(noteOnEvent(10, 0, 60, 1e-6f));
    first.events.push_back(noteOnEvent(20, 15, 64, 1.0f));
    Event otherBus = noteOnEvent(30, 0, 67, 1.0f);
    otherBus.busIndex = 1;
    first.events.push_back(otherBus);
    first.events.push_back(noteOnEvent(40, 0, 128, 1.0f));
    first.events.push_back(noteOnEvent(50, 16, 70, 1.0f));
    Event expression = eventAt(60, Event::kNoteExpressionValueEvent);
    expression.noteExpressionValue = {0, -1, 0.5};
    first.events.push_back(expression);
    Event chord = eventAt(70, Event::kChordEvent);
    first.events.push_back(chord);
    first.events.push_back(noteOnEvent(300, 0, 72, 0.5f));
    first.events.push_back(noteOnEvent(200, 0, 74, 0.5f)); // earlier than the one before
    Vst3Block second{512, {}, {}};
    second.events.push_back(noteOnEvent(100, 0, 60, 0.0f));
    second.events.push_back(noteOffEvent(200, 15, 64));
    second.events.push_back(noteOffEvent(600, 0, 72)); // past the block's end
    Vst3Block third{512, {}, {noteOffEvent(0, 0, 74)}};
    return {"NotesAsVst3SendsThem",
            {first, second, third},
            {midi(10, 0x90, 60, 1), midi(20, 0x9F, 64, 127), noteOn(300, 72), noteOn(300, 74),
             midi(612, 0x90, 60, 0), midi(712, 0x8F, 64, 64), noteOff(1024, 72),
             noteOff(1024, 74)}};
}

std::vector<Vst3Script> eventScripts()
{
    std::vector<Vst3Script> scripts;
    for (const EventScript& shared : sharedEventScripts())
        scripts.push_back(fromShared(shared));
    scripts.push_back({"ThreeHundredNoteEventsOnOneFrame",
                       {threeHundredNoteEventsOnOneFrame()},
                       threeHundredOnOneFrameForTheModule()});
    scripts.push_back(notesAsVst3SendsThem());
    return scripts;
}

std::int64_t framesOf(const Vst3Script& script)
{
    std::int64_t frames = 0;
    for (const Vst3Block& block : script.blocks)
        frames += block.frames;
    return frames;
}

// Every block of the script through `plugin`, started already, into buffers against guard pages
// at `edge` that hold NaN beforehand.
RenderResult playBlocks(Vst3Plugin& plugin, const Vst3Script& script, GuardedEdge edge)
{
    RenderResult result;
    for (const Vst3Block& block : script.blocks)
    {
        Vst3EventList events;
        for (const TimedEvent& event : block.midi)
            events.addMidi(static_cast<int32>(event.frame), event.bytes);
        for (Event event : block.events)
            events.addEvent(event);
        GuardedBuffer<float> left(block.frames, edge);
        GuardedBuffer<float> right(block.frames, edge);
        std::fill(left.begin(), left.end(), std::numeric_limits<float>::quiet_NaN());
        std::fill(right.begin(), right.end(), std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(
            plugin.process(static_cast<int32>(block.frames), left.data(), right.data(), &events),
            kResultOk);
        result.left.insert(result.left.end(), left.begin(), left.end());
        result.right.insert(result.right.end(), right.begin(), right.end());
    }
    return result;
}

int32 largestBlock(const Vst3Script& script)
{
    std::uint32_t largest = 1;
    for (const Vst3Block& block : script.blocks)
        largest = std::max(largest, block.frames);
    return static_cast<int32>(largest);
}

RenderResult vst3Render(const Vst3Script& script, GuardedEdge edge, double sampleRate = 44100.0)
{
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    plugin.start(sampleRate, largestBlock(script));
    const RenderResult result = playBlocks(plugin, script, edge);
    EXPECT_EQ(plugin.close(), 0u);
    return result;
}

class Vst3Sound : public testing::TestWithParam<Vst3Script>
{
};

TEST_P(Vst3Sound, SameBitsAsTheVstModuleWithinTheHostsBuffers)
{
    const Vst3Script& script = GetParam();
    const RenderResult expected = moduleRender(script.moduleTimeline, framesOf(script));
    ASSERT_TRUE(std::any_of(expected.left.begin(), expected.left.end(),
                            [](float sample) { return sample != 0.0f; }))
        << "a script that makes no sound would compare equal for a plug-in that plays nothing";
    for (GuardedEdge edge : {GuardedEdge::start, GuardedEdge::end})
    {
        const RenderResult actual = vst3Render(script, edge);
        const char* edgeName = edge == GuardedEdge::start ? "start" : "end";
        EXPECT_TRUE(sameBits(actual.left, expected.left)) << "left, guarded at the " << edgeName;
        EXPECT_TRUE(sameBits(actual.right, expected.right)) << "right, guarded at the " << edgeName;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Vst3Sound, testing::ValuesIn(eventScripts()), RowName());

// The pitch is computed for 44100 frames per second at any rate setupProcessing gives.
TEST(Vst3Sound, TheRateChangesNoSample)
{
    const Vst3Script script = fromShared(sharedEventScripts().front());
    const RenderResult at44100 = vst3Render(script, GuardedEdge::end);
    for (double rate : {48000.0, 96000.0, 22050.0})
        EXPECT_TRUE(sameBits(vst3Render(script, GuardedEdge::end, rate).left, at44100.left))
            << rate;
}

// Deactivated and activated again, as a host does to change the block size or the rate, the
// instance starts from the state of a new one: its output is a new instance's, bit for bit.
TEST(Vst3Sound, ReactivatedPlaysAsANewInstance)
{
    const Vst3Script script = fromShared(sharedEventScripts().front());
    const RenderResult fresh = vst3Render(script, GuardedEdge::end);
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    plugin.start(44100.0, 512);
    std::vector<float> left(512), right(512);
    Vst3EventList held;
    held.addMidi(0, {0x90, 50, 100});
    ASSERT_EQ(plugin.process(512, left.data(), right.data(), &held), kResultOk);
    plugin.stop();
    plugin.start(44100.0, largestBlock(script));
    EXPECT_TRUE(sameBits(playBlocks(plugin, script, GuardedEdge::end).left, fresh.left));
}

// A second setActive(1) while active changes nothing: the script plays on as if it had not come.
TEST(Vst3Sound, ASecondActivationLeavesTheInstanceAsItIs)
{
    const Vst3Script script = fromShared(sharedEventScripts().front());
    const RenderResult once = vst3Render(script, GuardedEdge::end);
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    plugin.start(44100.0, largestBlock(script));
    Vst3Script first = script;
    first.blocks.resize(1);
    Vst3Script rest = script;
    rest.blocks.erase(rest.blocks.begin());
    RenderResult twice = playBlocks(plugin, first, GuardedEdge::end);
    ASSERT_EQ(plugin.component()->setActive(1), kResultOk);
    const RenderResult after = playBlocks(plugin, rest, GuardedEdge::end);
    twice.left.insert(twice.left.end(), after.left.begin(), after.left.end());
    EXPECT_TRUE(sameBits(twice.left, once.left));
    EXPECT_EQ(plugin.close(), 0u);
}
} // namespace
