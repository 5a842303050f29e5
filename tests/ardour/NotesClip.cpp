/*
 * Turns a list of notes into the bytes of a MIDI file and saves such bytes to disk. Each note
 * becomes two events, which are sorted by frame and stored as distances from the event before, so
 * frames serve as ticks unconverted. That holds only for a pair oneTickAFrame accepts; notesClip
 * does not check it, so its callers must pass one.
 */
#include "tests/ardour/NotesClip.h"

#include "midi/PackedMidiMsg.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace
{

constexpr long kFramesPerMinute = 44100L * 60;
constexpr long kMicrosecondsPerMinute = 60L * 1000 * 1000;
constexpr long kSessionFrames = 6 * 44100; // the clip's length: the checked 6 s
constexpr uint8_t kVelocity = 100;

struct Event
{
    long frame;
    // Breaks ties between events on one frame, since std::sort alone may reorder equals.
    size_t order;
    uint8_t status;
    uint8_t note;
    uint8_t velocity;
};

std::vector<Event> eventsInOrder(const std::vector<TestNote>& notes)
{
    std::vector<Event> events;
    for (const TestNote& note : notes)
    {
        const auto number = static_cast<uint8_t>(note.number);
        events.push_back({note.first, events.size(), kMidiNoteOn, number, kVelocity});
        events.push_back({note.end, events.size(), kMidiNoteOff, number, 0});
    }
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b)
              { return a.frame != b.frame ? a.frame < b.frame : a.order < b.order; });
    return events;
}

} // namespace

bool oneTickAFrame(long ticksPerBeat, long beatsPerMinute)
{
    // 22050 at 120 passes: the product is 2646000, and a beat lasts exactly 500000 microseconds.
    // The tempo is known to be positive before it divides.
    return ticksPerBeat > 0 && ticksPerBeat <= 0x7fff && beatsPerMinute > 0 &&
           ticksPerBeat * beatsPerMinute == kFramesPerMinute &&
           kMicrosecondsPerMinute % beatsPerMinute == 0;
}

// One track, format 0: the tempo, the events at their frames, then the end of the track at the
// clip's end.
Bytes notesClip(const std::vector<TestNote>& notes, long ticksPerBeat, long beatsPerMinute)
{
    TrackBytes track;
    track.tempo(0, static_cast<std::uint32_t>(kMicrosecondsPerMinute / beatsPerMinute));
    long previous = 0;
    for (const Event& event : eventsInOrder(notes))
    {
        track.event(static_cast<std::uint32_t>(event.frame - previous),
                    {event.status, event.note, event.velocity});
        previous = event.frame;
    }
    // A last event at frame 264000 leaves 600 ticks; one past 264600 leaves 0, as a negative
    // distance would wrap to a huge unsigned one.
    track.endOfTrack(static_cast<std::uint32_t>(std::max(kSessionFrames - previous, 0L)));
    return midiFile(0, static_cast<int>(ticksPerBeat), {track});
}

bool writeBytes(const char* path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}
