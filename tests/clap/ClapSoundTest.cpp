// The CLAP build against the VST 2.4 module: for each script of the shared table, in both note
// dialects, and for what only CLAP can send, the built Quelbor.clap loaded through its clap_entry
// gives, bit for bit, what the module gives for the same MIDI at the same frames through our host
// library. Every block writes into buffers against guard pages, at one end and then the other.
#include "tests/support/ClapRuns.h"
#include "tests/support/HostEvents.h"
#include "tests/support/ModuleRender.h"
#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Blocks of CLAP events, and the MIDI timeline the module must play to give the same sound.
struct ClapScript
{
    std::string name;
    std::vector<ClapRun> runs;
    std::vector<TimedEvent> timeline;
};

void PrintTo(const ClapScript& script, std::ostream* out)
{
    *out << script.name;
}

std::int64_t totalFrames(const std::vector<ClapRun>& runs)
{
    std::int64_t total = 0;
    for (const ClapRun& run : runs)
        total += run.frames;
    return total;
}

ClapScriptEvent midiEvent(const TimedEvent& event)
{
    return clapScriptEvent(clapMidi(static_cast<std::uint32_t>(event.frame), event.bytes[0],
                                    event.bytes[1], event.bytes[2]));
}

ClapScriptEvent note(clap_event_type type, std::uint32_t time, int channel, int key,
                     double velocity = 0.8, int port = 0)
{
    return clapScriptEvent(clapNote(type, time, static_cast<std::int16_t>(channel),
                                    static_cast<std::int16_t>(key), velocity,
                                    static_cast<std::int16_t>(port)));
}

template <typename Event> ClapScriptEvent other(clap_event_type type, std::uint32_t time)
{
    return clapScriptEvent(clapEvent<Event>(type, time));
}

ClapScriptEvent inSpace(std::uint16_t space, ClapScriptEvent event)
{
    reinterpret_cast<clap_event_header*>(event.record.data())->space_id = space;
    return event;
}

ClapScriptEvent withSize(std::uint32_t size, ClapScriptEvent event)
{
    reinterpret_cast<clap_event_header*>(event.record.data())->size = size;
    return event;
}

ClapScriptEvent onPort(std::uint16_t port, clap_event_midi event)
{
    event.port_index = port;
    return clapScriptEvent(event);
}

// Events the instrument has no use for, each of which would sound if it were taken as a note.
ClapScript otherEventsAreSkipped()
{
    auto midi2 = clapEvent<clap_event_midi2>(CLAP_EVENT_MIDI2, 20);
    midi2.data[0] = 0x40903C00; // a MIDI 2.0 note-on of key 60
    midi2.data[1] = 0xFFFF0000;
    return {
        "OtherEventsAreSkipped",
        {{1024,
          {clapSysex(10, {0xF0, 0x7D, 0x01, 0xF7}), clapScriptEvent(midi2),
           other<clap_event_param_value>(CLAP_EVENT_PARAM_VALUE, 30),
           other<clap_event_param_value>(CLAP_EVENT_PARAM_MOD, 31),
           other<clap_event_transport>(CLAP_EVENT_TRANSPORT, 32),
           other<clap_event_note_expression>(CLAP_EVENT_NOTE_EXPRESSION, 33),
           note(CLAP_EVENT_NOTE_END, 34, 0, 61), midiEvent(noteOn(40, 64)),
           inSpace(1, midiEvent(noteOn(50, 65))), inSpace(1, note(CLAP_EVENT_NOTE_ON, 51, 0, 66)),
           withSize(sizeof(clap_event_header), midiEvent(noteOn(60, 67))),
           withSize(sizeof(clap_event_note) - 8, note(CLAP_EVENT_NOTE_ON, 61, 0, 68)),
           onPort(1, clapMidi(70, 0x90, 69, 100)), note(CLAP_EVENT_NOTE_ON, 71, 0, 70, 0.8, 1),
           other<clap_event_note>(static_cast<clap_event_type>(13), 72),
           clapScriptEvent(clapMidi(80, 0xF0, 0x90, 0x7F)), midiEvent(noteOff(800, 64))}}},
        {noteOn(40, 64), noteOff(800, 64)}};
}

// Any velocity above 0 starts a note, however small; 0, less, or NaN stop it as MIDI would.
ClapScript velocities()
{
    return {"VelocityAboveZeroStartsANoteAndZeroStopsIt",
            {{512,
              {note(CLAP_EVENT_NOTE_ON, 10, 0, 60, 1e-9), note(CLAP_EVENT_NOTE_ON, 11, 0, 62, 1.5),
               note(CLAP_EVENT_NOTE_ON, 12, 0, 64, 0.5), note(CLAP_EVENT_NOTE_ON, 300, 0, 60, 0.0),
               note(CLAP_EVENT_NOTE_ON, 301, 0, 62, -0.5),
               note(CLAP_EVENT_NOTE_ON, 302, 0, 64, std::nan(""))}},
             {512, {note(CLAP_EVENT_NOTE_ON, 0, 0, 72, 0.001)}}},
            {midi(10, 0x90, 60, 1), noteOn(11, 62), noteOn(12, 64), noteOff(300, 60),
             noteOff(301, 62), noteOff(302, 64), noteOn(512, 72)}};
}

// A choke stops a note as its note-off does, and -1 as a channel or key addresses every one.
ClapScript chokesAndWildcards()
{
    return {
        "ChokesAndEveryChannelOrKey",
        {{1024,
          {note(CLAP_EVENT_NOTE_ON, 0, 0, 60), note(CLAP_EVENT_NOTE_ON, 1, 0, 62),
           note(CLAP_EVENT_NOTE_ON, 2, 3, 64), note(CLAP_EVENT_NOTE_ON, 3, 5, 60),
           note(CLAP_EVENT_NOTE_CHOKE, 300, 0, 62), note(CLAP_EVENT_NOTE_OFF, 400, -1, 60),
           note(CLAP_EVENT_NOTE_OFF, 500, 3, -1), note(CLAP_EVENT_NOTE_ON, 600, 0, 70),
           note(CLAP_EVENT_NOTE_ON, 601, 9, 71), note(CLAP_EVENT_NOTE_ON, 602, 0, -1),
           note(CLAP_EVENT_NOTE_ON, 603, -1, 73), note(CLAP_EVENT_NOTE_CHOKE, 700, -1, -1, 0.0, -1),
           note(CLAP_EVENT_NOTE_ON, 800, 0, 74)}}},
        {noteOn(0, 60), noteOn(1, 62), midi(2, 0x93, 64, 100), midi(3, 0x95, 60, 100),
         noteOff(300, 62), noteOff(400, 60), noteOff(400, 60), noteOff(500, 64), noteOn(600, 70),
         midi(601, 0x99, 71, 100), noteOff(700, 70), noteOff(700, 71), noteOn(800, 74)}};
}

// Taken as the LV2 build takes them: an event earlier than the one before it at that one's frame,
// one past the block's end at the end, so from the next block on.
ClapScript eventsOutOfOrder()
{
    return {"EventsOutOfOrderAndPastTheEnd",
            {{512,
              {note(CLAP_EVENT_NOTE_ON, 300, 0, 69), midiEvent(noteOn(100, 72)),
               note(CLAP_EVENT_NOTE_OFF, 600, 0, 69), midiEvent(noteOn(400, 76))}},
             {512, {midiEvent(noteOff(5, 72)), midiEvent(noteOff(3, 76))}}},
            {noteOn(300, 69), noteOn(300, 72), noteOff(512, 69), noteOn(512, 76), noteOff(517, 72),
             noteOff(517, 76)}};
}

std::vector<ClapScript> clapScripts()
{
    std::vector<ClapScript> scripts;
    for (ClapDialect dialect : {ClapDialect::midi, ClapDialect::notes})
    {
        for (const EventScript& shared : sharedEventScripts())
            scripts.push_back({shared.name + "As" + dialectName(dialect),
                               clapRunsOf(shared.blocks, dialect), timelineOf(shared.blocks)});
    }
    for (ClapScript script :
         {otherEventsAreSkipped(), velocities(), chokesAndWildcards(), eventsOutOfOrder()})
        scripts.push_back(std::move(script));
    return scripts;
}

class ClapSound : public testing::TestWithParam<ClapScript>
{
};

TEST_P(ClapSound, SameBitsAsTheVstModuleWithinTheHostsBuffers)
{
    const ClapScript& script = GetParam();
    const RenderResult expected = moduleRender(script.timeline, totalFrames(script.runs));
    for (GuardedEdge edge : {GuardedEdge::start, GuardedEdge::end})
    {
        ProcessingClapInstance started(44100.0, longestRun(script.runs));
        const RenderResult actual = renderClapRuns(started.instance, script.runs, edge);
        const char* edgeName = edge == GuardedEdge::start ? "start" : "end";
        EXPECT_EQ(actual.blocks, static_cast<std::int64_t>(script.runs.size()))
            << "blocks that returned CLAP_PROCESS_CONTINUE";
        EXPECT_TRUE(sameBits(actual.left, expected.left)) << "left, guarded at the " << edgeName;
        EXPECT_TRUE(sameBits(actual.right, expected.right)) << "right, guarded at the " << edgeName;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ClapSound, testing::ValuesIn(clapScripts()), RowName());

// A script that makes no sound would compare equal for a plug-in that plays nothing.
TEST(ClapSoundScripts, EveryScriptSounds)
{
    for (const ClapScript& script : clapScripts())
    {
        const RenderResult render = moduleRender(script.timeline, totalFrames(script.runs));
        EXPECT_TRUE(std::any_of(render.left.begin(), render.left.end(),
                                [](float sample) { return sample != 0.0f; }))
            << script.name;
    }
}
} // namespace
