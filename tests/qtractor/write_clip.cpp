// Writes the test's notes (TestNotes.h) as a standard MIDI file, the clip of the Qtractor
// session: one track whose tick is one frame at 44100 frames per second, so that every note
// lands on its exact frame. A tick is one frame when the ticks per beat and the tempo in beats
// per minute multiply to 44100 * 60; the session must be given the same two. On one frame the
// events keep the generator's order: the table's order, each note's note-on before its note-off.
// Usage: write_clip <quelbor_test_notes.lua> <clip.mid> <ticks per beat> <beats per minute>

#include "tests/ardour/TestNotes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr long kFramesPerMinute = 44100L * 60;
constexpr long kMicrosecondsPerMinute = 60L * 1000 * 1000;
constexpr long kSessionFrames = 6 * 44100; // the clip's length: the checked 6 s
constexpr uint8_t kNoteOn = 0x90, kNoteOff = 0x80, kVelocity = 100;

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
        events.push_back({note.first, events.size(), kNoteOn, number, kVelocity});
        events.push_back({note.end, events.size(), kNoteOff, number, 0});
    }
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b)
              { return a.frame != b.frame ? a.frame < b.frame : a.order < b.order; });
    return events;
}

void appendBigEndian(std::string& bytes, uint32_t value, int size)
{
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>(value >> shift & 0xff));
}

// A delta time as MIDI writes it: seven bits a byte, most significant first, each byte but the
// last with its top bit set.
void appendVariableLength(std::string& bytes, uint32_t value)
{
    std::string reversed(1, static_cast<char>(value & 0x7f));
    while (value >>= 7)
        reversed.push_back(static_cast<char>(0x80 | (value & 0x7f)));
    bytes.append(reversed.rbegin(), reversed.rend());
}

std::string trackOf(const std::vector<Event>& events, uint32_t microsecondsPerBeat)
{
    std::string track;
    appendVariableLength(track, 0);
    track += "\xff\x51\x03"; // set tempo
    appendBigEndian(track, microsecondsPerBeat, 3);
    long previous = 0;
    for (const Event& event : events)
    {
        appendVariableLength(track, static_cast<uint32_t>(event.frame - previous));
        track.push_back(static_cast<char>(event.status));
        track.push_back(static_cast<char>(event.note));
        track.push_back(static_cast<char>(event.velocity));
        previous = event.frame;
    }
    appendVariableLength(track, static_cast<uint32_t>(std::max(kSessionFrames - previous, 0L)));
    track += std::string("\xff\x2f\x00", 3); // end of track
    return track;
}

std::string midiFile(const std::string& track, uint16_t ticksPerBeat)
{
    std::string file = "MThd";
    appendBigEndian(file, 6, 4);
    appendBigEndian(file, 0, 2); // format 0: one track
    appendBigEndian(file, 1, 2);
    appendBigEndian(file, ticksPerBeat, 2);
    file += "MTrk";
    appendBigEndian(file, static_cast<uint32_t>(track.size()), 4);
    return file + track;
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
    const std::string track = trackOf(
        eventsInOrder(notes), static_cast<uint32_t>(kMicrosecondsPerMinute / beatsPerMinute));
    std::ofstream out(argv[2], std::ios::binary);
    out << midiFile(track, static_cast<uint16_t>(ticksPerBeat));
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
