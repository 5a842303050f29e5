// How the recording instruments of the tests write down an event list they were handed: one line
// "events OFFSET:BYTES ...", the bytes in hex (a MIDI event's three, a dump's every byte), so that
// expected calls are plain strings in a table. Long runs of events are numbered messages, each
// naming its place in the run, so that a lost, repeated or reordered one shows.
#pragma once

#include "abi/VstInterface.h"
#include "host/OfflineRender.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string hexBytes(const unsigned char* bytes, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
    {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// An event as the list would carry it at `event.frame`: a dump from F0 whole, anything else as
// the three bytes of a MIDI event, filled with zeros.
inline std::string recordedEvent(TimedEvent event)
{
    if (event.bytes.empty() || event.bytes[0] != 0xF0)
        event.bytes.resize(3);
    return std::to_string(event.frame) + ":" + hexBytes(event.bytes.data(), event.bytes.size());
}

// A record of any other type, or of another size, is written "?".
inline std::string recordedList(const VstEvents& events)
{
    std::string line = "events";
    // The pointers run past the two the header declares: read them through a pointer.
    VstEvent* const* pointers = events.events;
    for (int i = 0; i < events.numEvents; ++i)
    {
        const VstEvent& event = *pointers[i];
        const auto& midi = reinterpret_cast<const VstMidiEvent&>(event);
        const auto& dump = reinterpret_cast<const VstMidiSysexEvent&>(event);
        if (event.type == kVstMidiType && event.byteSize == sizeof(VstMidiEvent))
            line += " " + std::to_string(midi.deltaFrames) + ":" +
                    hexBytes(reinterpret_cast<const unsigned char*>(midi.midiData), 3);
        else if (event.type == kVstSysExType && event.byteSize == sizeof(VstMidiSysexEvent))
            line += " " + std::to_string(dump.deltaFrames) + ":" +
                    hexBytes(reinterpret_cast<const unsigned char*>(dump.sysexDump),
                             static_cast<std::size_t>(dump.dumpBytes));
        else
            line += " ?";
    }
    return line;
}

// Message k of a run, at `frame`: a note-on that names k in its channel, note and velocity.
inline TimedEvent numbered(int k, std::int64_t frame)
{
    return {frame,
            {static_cast<unsigned char>(0x90 | (k % 16)), static_cast<unsigned char>(k % 128),
             static_cast<unsigned char>(1 + k / 128)}};
}

// Messages first ... first + count - 1, each at frameOf(k).
template <typename FrameOf>
std::vector<TimedEvent> numberedRun(int first, int count, FrameOf frameOf)
{
    std::vector<TimedEvent> run;
    for (int k = first; k < first + count; ++k)
        run.push_back(numbered(k, frameOf(k)));
    return run;
}

// The list of messages first ... first + count - 1 as recorded, each at offsetOf(k).
template <typename OffsetOf> std::string numberedList(int first, int count, OffsetOf offsetOf)
{
    std::string line = "events";
    for (int k = first; k < first + count; ++k)
        line += " " + recordedEvent(numbered(k, offsetOf(k)));
    return line;
}

// Frame functions for numbered runs: all on one frame, or message k on frame `from + k`.
inline auto onFrame(std::int64_t frame)
{
    return [frame](int) { return frame; };
}
inline auto fromFrame(std::int64_t from)
{
    return [from](int k) { return from + k; };
}

inline std::vector<TimedEvent> joined(std::vector<TimedEvent> first,
                                      const std::vector<TimedEvent>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
