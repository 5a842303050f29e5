// The built Quelbor.clap as the tests play it: blocks of frames and CLAP events, handed to the
// plug-in through our CLAP host into guarded memory, and the shared event scripts turned into
// CLAP events in either dialect a note port may take.
#pragma once

#include "host/ClapHost.h"
#include "host/OfflineRender.h"
#include "tests/support/EventScripts.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/TestHostName.h"

#include <cstdint>
#include <vector>

// The built library, loaded once through its clap_entry.
const ClapLibrary& builtClapLibrary();

// One event record as bytes, and the dump a system-exclusive record points at, kept beside it.
struct ClapScriptEvent
{
    std::vector<std::uint64_t> record;
    std::vector<std::uint8_t> dump;

    const clap_event_header& header() const
    {
        return *reinterpret_cast<const clap_event_header*>(record.data());
    }
};

template <typename Event> ClapScriptEvent clapScriptEvent(const Event& event)
{
    ClapScriptEvent scripted{std::vector<std::uint64_t>((sizeof(Event) + 7) / 8), {}};
    *reinterpret_cast<Event*>(scripted.record.data()) = event;
    return scripted;
}

// A system-exclusive record of `dump` (F0 ... F7) at frame `time`.
ClapScriptEvent clapSysex(std::uint32_t time, std::vector<std::uint8_t> dump);

// One process() call: its frame count and its events.
struct ClapRun
{
    std::uint32_t frames;
    std::vector<ClapScriptEvent> events;
};

// How a script's MIDI reaches the plug-in: every message as a MIDI event (what a host sends a
// port that prefers MIDI), or note-ons and note-offs as CLAP note events with velocity byte/127
// and the rest as MIDI events (what Qtractor sends, a velocity-0 note-on included).
enum class ClapDialect
{
    midi,
    notes,
};

const char* dialectName(ClapDialect dialect);

// A script's blocks as runs; a message from F0 becomes a system-exclusive event.
std::vector<ClapRun> clapRunsOf(const std::vector<ScriptBlock>& blocks, ClapDialect dialect);

// Fills `list` with a run's events, system-exclusive ones pointing at their run's dumps.
void addRunEvents(ClapEventList& list, const ClapRun& run);

// The longest of `runs`, at least 1: the block maximum to activate an instance for them with.
std::uint32_t longestRun(const std::vector<ClapRun>& runs);

// An instance of the built plug-in, activated at `sampleRate` for blocks of up to `maxFrames`
// frames and processing.
struct ProcessingClapInstance
{
    explicit ProcessingClapInstance(double sampleRate = 44100.0, std::uint32_t maxFrames = 4096);

    ClapHost host;
    ClapInstance instance;
};

// Plays `runs` through `instance`, each run into output buffers of its own whose `edge` touches a
// guard page and whose frames hold NaN beforehand. Every process() must return
// CLAP_PROCESS_CONTINUE; blocks is the count of those that did.
RenderResult renderClapRuns(ClapInstance& instance, const std::vector<ClapRun>& runs,
                            GuardedEdge edge);
