// Writes the test's notes (TestNotes.h) as a standard MIDI file, the clip of the Qtractor
// session: one track whose tick is one frame at 44100 frames per second, so that every note
// lands on its exact frame. A tick is one frame when the ticks per beat and the tempo in beats
// per minute multiply to 44100 * 60; the session must be given the same two. On one frame the
// events keep the generator's order: the table's order, each note's note-on before its note-off.
// Usage: write_clip <quelbor_test_notes.lua> <clip.mid> <ticks per beat> <beats per minute>

#include "midi/PackedMidiMsg.h"
#include "tests/ardour/TestNotes.h"
#include "tests/support/MidiFileBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace
{

constexpr long kFramesPerMinute = 44100L * 60;
constexpr long kMicrosecondsPerMinute = 60L * 1000 * 1000;
constexpr long kSessionFrames = 6 * 44100; // the clip's length: the checked 6 s
constexpr uint8_t kVelocity = 100;

struct Event
{
    long frame;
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

// One track, format 0: the tempo, the events at their frames, then the end of the track at the
// clip's end.
Bytes midiFileOf(const std::vector<Event>& events, std::uint32_t microsecondsPerBeat,
                 int ticksPerBeat)
{
    TrackBytes track;
    track.tempo(0, microsecondsPerBeat);
    long previous = 0;
    for (const Event& event : events)
    {
        track.event(static_cast<std::uint32_t>(event.frame - previous),
                    {event.status, event.note, event.velocity});
        previous = event.frame;
    }
    track.endOfTrack(static_cast<std::uint32_t>(std::max(kSessionFrames - previous, 0L)));
    return midiFile(0, ticksPerBeat, {track});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr,
                     "usage: %s <quelbor_test_notes.lua> <clip.mid> <ticks per beat> "
                     "<beats per minute>\n",
                     argv[0]);
        return 2;
    }
    const long ticksPerBeat = std::atol(argv[3]);
    const long beatsPerMinute = std::atol(argv[4]);
    // MIDI files hold at most 0x7fff ticks per beat and a whole number of microseconds per beat.
    if (ticksPerBeat <= 0 || ticksPerBeat > 0x7fff || beatsPerMinute <= 0 ||
        ticksPerBeat * beatsPerMinute != kFramesPerMinute ||
        kMicrosecondsPerMinute % beatsPerMinute != 0)
    {
        std::fprintf(stderr,
                     "%s: %ld ticks per beat at %ld beats per minute are not one tick a frame\n",
                     argv[0], ticksPerBeat, beatsPerMinute);
        return 2;
    }
    const std::vector<TestNote> notes = readTestNotes(argv[1]);
    if (notes.empty())
        return 1;
    const Bytes clip = midiFileOf(
        eventsInOrder(notes), static_cast<std::uint32_t>(kMicrosecondsPerMinute / beatsPerMinute),
        static_cast<int>(ticksPerBeat));
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(clip.data()),
              static_cast<std::streamsize>(clip.size()));
    out.close();
    if (!out)
    {
        std::printf("FAILED: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu notes, %ld ticks per beat at %ld beats per minute\n", argv[2],
                notes.size(), ticksPerBeat, beatsPerMinute);
    return 0;
}
