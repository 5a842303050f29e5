/*
 * Builds the probe MIDI file in memory. Each section of notes is placed at a distance from the one
 * before, so moving one section shifts those after it. The notes are sorted by tick, with ties
 * kept in push order, and appended to the text and tempo events at tick 0. The writer turns
 * absolute ticks into differences, so it needs the events in ascending order, and the track's
 * length is written only once the whole track is built.
 */
#include "tools/render/hostcheck/HostProbe.h"

#include "midi/PackedMidiMsg.h"
#include "tools/render/midifile/MidiFile.h"

#include <algorithm>
#include <string>

namespace
{
using namespace hostprobe;

constexpr std::int64_t kSecond = 2 * kTicksPerQuarter;
constexpr unsigned char kVelocity = 100;
constexpr unsigned char kChord[] = {48, 52, 55, 60, 64, 67, 72, 76};
constexpr unsigned char kLongNote = 69;
constexpr unsigned char kFirstSingle = 36; // the single notes rise a semitone each
constexpr unsigned char kPileFiller = 30;  // started and stopped within the pile, unheard
constexpr unsigned char kFirstPileNote = 100;
constexpr unsigned char kFirstRunNote = 80;
// Onsets of single notes at least this far apart leave more than twice the largest block
// between one note's end and the next note's start.
constexpr std::int64_t kSingleSpacing = 600;
constexpr unsigned char kMetaText = 0x01;
constexpr unsigned char kMetaTrackName = 0x03;
constexpr unsigned char kMetaTimeSignature = 0x58;

const char kComment[] =
    "Quelbor host probe, for quelbor-render --check-host: put Quelbor on an instrument track, "
    "import this file at bar 1, export from bar 1 to the end at any rate and bit depth (no "
    "dither, no normalising), then run quelbor-render --check-host EXPORT.wav";

struct ProbeEvent
{
    std::int64_t tick;
    std::vector<unsigned char> bytes;
};

// The frame of a tick at the probe's rate, as the renderer places it: the nearest, a half up.
std::int64_t frameAtProbeRate(std::int64_t tick)
{
    // One tick is 22.96875 frames, so tick 1 gives 23, and tick 16, at 367.5, gives 368. Adding
    // half the denominator before the whole-number division does the rounding, for ticks of zero
    // or more.
    const std::int64_t numerator = tick * kMicrosecondsPerQuarter * kProbeRate * 2;
    const std::int64_t denominator = std::int64_t{kTicksPerQuarter} * 1000000 * 2;
    return (numerator + denominator / 2) / denominator;
}

void note(std::vector<ProbeEvent>& events, unsigned char key, std::int64_t on, std::int64_t off)
{
    events.push_back({on, {kMidiNoteOn, key, kVelocity}});
    events.push_back({off, {kMidiNoteOff, key, 0}});
}

// The length of the data is not stored here; writeEvent works it out from the size and puts it
// after the type.
std::vector<unsigned char> meta(unsigned char type, const std::string& data)
{
    std::vector<unsigned char> bytes(data.size() + 2);
    bytes[0] = kMetaStatus;
    bytes[1] = type;
    std::copy(data.begin(), data.end(), bytes.begin() + 2);
    return bytes;
}

// The probe's notes; events of one tick in the order they are pushed.
std::vector<ProbeEvent> probeEvents()
{
    std::vector<ProbeEvent> events;
    const std::int64_t chordOn = kSecond;
    for (const unsigned char key : kChord)
        events.push_back({chordOn, {kMidiNoteOn, key, kVelocity}});
    for (const unsigned char key : kChord)
        events.push_back({chordOn + kSecond / 2, {kMidiNoteOff, key, 0}});

    const std::int64_t longOn = 2 * kSecond;
    note(events, kLongNote, longOn, longOn + 2 * kSecond);

    std::int64_t tick = longOn + 2 * kSecond + kSecond / 2 - kSingleSpacing;
    for (int offset = 0; offset < kGrid; ++offset)
    {
        tick += kSingleSpacing;
        // Ticks are tried in turn until one falls on the wanted offset. For offset 0 the search
        // starts at tick 8640, frame 198450, which is 50 past a grid line, and stops at tick 8727,
        // frame 200448 = 64 * 3132. It only moves forward, so the spacing can grow but not shrink.
        while (frameAtProbeRate(tick) % kGrid != offset)
            ++tick;
        // Lengths stay within 40 to 63 ticks: offsets 0, 1, 2 and 3 give 40, 51, 62 and 49.
        const std::int64_t length = 40 + (offset * 11) % 24;
        note(events, static_cast<unsigned char>(kFirstSingle + offset), tick, tick + length);
    }

    const std::int64_t pile = tick + kSingleSpacing;
    // 520 / 8 makes groups of 65 events: 32 filler pairs and the note's own start. If only the
    // first 512 arrived, the eighth note, event 520, would be lost, while the seventh, event 455,
    // would still sound.
    const int fillersBetweenNotes = (kPileEvents / kPileNotes - 1) / 2;
    for (int k = 0; k < kPileNotes; ++k)
    {
        for (int filler = 0; filler < fillersBetweenNotes; ++filler)
            note(events, kPileFiller, pile, pile);
        const auto key = static_cast<unsigned char>(kFirstPileNote + k);
        events.push_back({pile, {kMidiNoteOn, key, kVelocity}});
        events.push_back({pile + kSecond / 4 + 13 * k, {kMidiNoteOff, key, 0}});
    }

    const std::int64_t run = pile + kSecond / 4 + 13 * kPileNotes + kSingleSpacing;
    for (int k = 0; k < kRunNotes; ++k)
        note(events, static_cast<unsigned char>(kFirstRunNote + k), run + k, run + k + 2);

    // The sort must be stable: a filler's start and stop share a tick, and swapping them would
    // leave the key held. In the run, it also keeps the stop of note k ahead of the start of note
    // k + 2.
    std::stable_sort(events.begin(), events.end(),
                     [](const ProbeEvent& a, const ProbeEvent& b) { return a.tick < b.tick; });
    events.push_back({run + kRunNotes + 2 + kSecond, {kMetaStatus, kMetaEndOfTrack}});
    return events;
}

void bigEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void variableLength(std::vector<unsigned char>& out, std::uint32_t value)
{
    // Five groups of 7 bits hold any 32-bit value. They are gathered lowest first and written in
    // reverse, with the top bit set on all but the last: 200 becomes 0x81 0x48, and 0 still yields
    // one byte.
    unsigned char groups[5];
    int count = 0;
    do
    {
        groups[count++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count-- > 0)
        out.push_back(static_cast<unsigned char>(groups[count] | (count > 0 ? 0x80 : 0)));
}

// A channel message as it is; a meta event as written: FF, its type, the length of its data,
// its data.
void writeEvent(std::vector<unsigned char>& track, const std::vector<unsigned char>& bytes)
{
    if (bytes[0] != kMetaStatus)
    {
        track.insert(track.end(), bytes.begin(), bytes.end());
        return;
    }
    track.insert(track.end(), bytes.begin(), bytes.begin() + 2);
    variableLength(track, static_cast<std::uint32_t>(bytes.size() - 2));
    track.insert(track.end(), bytes.begin() + 2, bytes.end());
}
} // namespace

std::vector<unsigned char> hostProbeFile()
{
    // The tempo event spells out 500000 in its last three bytes, so they must change together with
    // kMicrosecondsPerQuarter, from which the grid is laid out.
    std::vector<ProbeEvent> events = {
        {0, meta(kMetaTrackName, "Quelbor host probe")},
        {0, meta(kMetaText, kComment)},
        {0, meta(kMetaTimeSignature, std::string("\x04\x02\x18\x08", 4))},
        {0, {kMetaStatus, kMetaSetTempo, 0x07, 0xA1, 0x20}},
    };
    for (ProbeEvent& event : probeEvents())
        events.push_back(std::move(event));

    std::vector<unsigned char> track;
    std::int64_t previous = 0;
    for (const ProbeEvent& event : events)
    {
        variableLength(track, static_cast<std::uint32_t>(event.tick - previous));
        previous = event.tick;
        writeEvent(track, event.bytes);
    }
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd'};
    bigEndian(file, 6, 4);
    bigEndian(file, 0, 2);
    bigEndian(file, 1, 2);
    bigEndian(file, kTicksPerQuarter, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    bigEndian(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}
