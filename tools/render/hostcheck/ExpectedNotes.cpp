/*
 * Replays the events in order against a table of voices: a note-on that finds a free voice adds a
 * note lasting until `end`, and a matching note-off shortens it.
 */
#include "tools/render/hostcheck/ExpectedNotes.h"

#include "midi/PackedMidiMsg.h"
#include "synth/Quelbor.h"

#include <array>
#include <map>

std::vector<ExpectedNote> expectedNotes(const std::vector<TimedEvent>& events, std::int64_t end)
{
    // Totalled before the replay, since a note copies its frame's full count while later events
    // there are still to come.
    std::map<std::int64_t, int> eventsAt;
    for (const TimedEvent& event : events)
        ++eventsAt[event.frame];
    std::map<std::int64_t, int> seenAt;
    constexpr int kFree = -1;
    std::array<int, Quelbor::kMaxVoices> sounding; // the index in `notes` of each voice's note
    sounding.fill(kFree);
    std::vector<ExpectedNote> notes;
    for (const TimedEvent& event : events)
    {
        // Counted before short messages are skipped, so that the index and `eventsAt` number the
        // same events.
        const int indexOnFrame = seenAt[event.frame]++;
        if (event.bytes.size() < 3)
            continue;
        const int type = event.bytes[0] & kMidiTypeMask;
        const int key = event.bytes[1];
        const bool on = type == kMidiNoteOn && event.bytes[2] != 0;
        const bool off = type == kMidiNoteOff || (type == kMidiNoteOn && event.bytes[2] == 0);
        for (int voice = 0; voice < Quelbor::kMaxVoices && (on || off); ++voice)
        {
            int& index = sounding[static_cast<std::size_t>(voice)];
            if (on && index == kFree)
            {
                index = static_cast<int>(notes.size());
                notes.push_back(
                    {key, event.frame, end, voice, eventsAt[event.frame], indexOnFrame});
                break;
            }
            // With key 60 on voices 0 and 1, one note-off ends voice 0 only; voice 1 needs a
            // second.
            if (off && index != kFree && notes[static_cast<std::size_t>(index)].key == key)
            {
                notes[static_cast<std::size_t>(index)].off = event.frame;
                index = kFree;
                break;
            }
        }
    }
    // A note stopped on the frame it started on is never heard.
    std::vector<ExpectedNote> heard;
    // This also drops a note never stopped whose note-on is at `end` or later.
    for (const ExpectedNote& note : notes)
        if (note.off > note.on)
            heard.push_back(note);
    return heard;
}
