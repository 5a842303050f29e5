/*
 * Turns scripted MIDI blocks into CLAP events and plays them through the built plug-in. clapRunsOf
 * converts each block into a run of event records, note or MIDI by dialect; renderClapRuns then
 * lists each run's events through addRunEvents, processes them and joins the output.
 * System-exclusive bytes travel beside their record and are linked to it only when the list is
 * built, so runs can be copied or moved before that.
 */
#include "tests/support/ClapRuns.h"

#include "midi/PackedMidiMsg.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace
{
constexpr int kLargestDataByte = 127;

bool isNote(const std::vector<unsigned char>& bytes)
{
    const int kind = bytes[0] & kMidiTypeMask;
    return bytes.size() == 3 && (kind == kMidiNoteOn || kind == kMidiNoteOff) &&
           bytes[1] <= kLargestDataByte && bytes[2] <= kLargestDataByte;
}

ClapScriptEvent clapEventOf(const TimedEvent& event, ClapDialect dialect)
{
    const auto time = static_cast<std::uint32_t>(event.frame);
    const std::vector<unsigned char>& bytes = event.bytes;
    // Must come before isNote, which reads the first byte unchecked. An empty message also goes
    // this way, as a dump of size 0.
    if (bytes.empty() || bytes.size() > 3 || bytes[0] == kMidiSysexStart)
        return clapSysex(time, {bytes.begin(), bytes.end()});
    if (dialect == ClapDialect::notes && isNote(bytes))
    {
        const auto type =
            (bytes[0] & kMidiTypeMask) == kMidiNoteOn ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF;
        // Velocity 100 becomes 100/127, about 0.787; a note-on of velocity 0 stays a note-on, at
        // 0.0.
        return clapScriptEvent(clapNote(type, time,
                                        static_cast<std::int16_t>(bytes[0] & kMidiChannelMask),
                                        bytes[1], bytes[2] / double{kLargestDataByte}));
    }
    // Pads short messages with zeros: the two bytes C0 05 go out as C0 05 00.
    const auto byte = [&bytes](std::size_t i) { return i < bytes.size() ? bytes[i] : 0; };
    return clapScriptEvent(clapMidi(time, byte(0), byte(1), byte(2)));
}
} // namespace

const ClapLibrary& builtClapLibrary()
{
    static const ClapLibrary library(QUELBOR_CLAP_PATH);
    return library;
}

ClapScriptEvent clapSysex(std::uint32_t time, std::vector<std::uint8_t> dump)
{
    auto event = clapEvent<clap_event_midi_sysex>(CLAP_EVENT_MIDI_SYSEX, time);
    // Taken before the move below empties the dump.
    event.size = static_cast<std::uint32_t>(dump.size());
    ClapScriptEvent scripted = clapScriptEvent(event);
    scripted.dump = std::move(dump);
    return scripted;
}

const char* dialectName(ClapDialect dialect)
{
    return dialect == ClapDialect::midi ? "MidiEvents" : "NoteEvents";
}

std::vector<ClapRun> clapRunsOf(const std::vector<ScriptBlock>& blocks, ClapDialect dialect)
{
    std::vector<ClapRun> runs;
    for (const ScriptBlock& block : blocks)
    {
        ClapRun run{block.frames, {}};
        for (const TimedEvent& event : block.events)
            run.events.push_back(clapEventOf(event, dialect));
        runs.push_back(std::move(run));
    }
    return runs;
}

void addRunEvents(ClapEventList& list, const ClapRun& run)
{
    for (const ClapScriptEvent& event : run.events)
    {
        if (event.header().type != CLAP_EVENT_MIDI_SYSEX)
        {
            // The header's size, not the vector's, which clapScriptEvent rounds up to whole 8-byte
            // words.
            list.addBytes(&event.header(), event.header().size);
            continue;
        }
        // The pointer is set in a copy and refers to the run's own dump, so the run must stay
        // alive and unchanged while the list is in use.
        auto sysex = *reinterpret_cast<const clap_event_midi_sysex*>(event.record.data());
        sysex.buffer = event.dump.data();
        list.add(sysex);
    }
}

std::uint32_t longestRun(const std::vector<ClapRun>& runs)
{
    std::uint32_t longest = 1;
    for (const ClapRun& run : runs)
        longest = std::max(longest, run.frames);
    return longest;
}

ProcessingClapInstance::ProcessingClapInstance(double sampleRate, std::uint32_t maxFrames)
    : host(kTestHostName), instance(builtClapLibrary(), host, QUELBOR_CLAP_ID)
{
    if (!instance.activate(sampleRate, 1, maxFrames) || !instance.startProcessing())
        throw std::runtime_error("the CLAP instance would not start");
}

RenderResult renderClapRuns(ClapInstance& instance, const std::vector<ClapRun>& runs,
                            GuardedEdge edge)
{
    RenderResult result;
    for (const ClapRun& run : runs)
    {
        ClapEventList events;
        addRunEvents(events, run);
        GuardedBuffer<float> left(run.frames, edge);
        GuardedBuffer<float> right(run.frames, edge);
        // NaN compares unequal even to itself, so a frame the plug-in leaves unwritten cannot
        // match an expected sample.
        std::fill(left.begin(), left.end(), std::numeric_limits<float>::quiet_NaN());
        std::fill(right.begin(), right.end(), std::numeric_limits<float>::quiet_NaN());
        ClapBlock block(left.data(), right.data(), run.frames, events.inputs());
        // Any other status is merely not counted and the output is still appended, so a block
        // count below the number of runs is the only sign of it.
        if (instance.process(block.record()) == CLAP_PROCESS_CONTINUE)
            ++result.blocks;
        result.left.insert(result.left.end(), left.begin(), left.end());
        result.right.insert(result.right.end(), right.begin(), right.end());
        result.eventsSent += events.size();
    }
    return result;
}
