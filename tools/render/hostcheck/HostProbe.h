// The host probe: a Standard MIDI File that a user plays through Quelbor in a host and exports,
// so that --check-host can tell from the export how the host placed each event. One tempo (120
// quarter notes a minute), 4/4 and 960 ticks a quarter note, which every host imports alike.
// What it holds, in time order, each for a fault that leaves its own mark:
// - a lead-in of silence, in which a latency or a pre-roll shows;
// - a chord of eight notes, every voice, released on one tick: from then on the phase of every
//   voice is known, since a voice's counter restarts at its release;
// - a long note, from whose pitch the rate the host ran at is read;
// - single notes, alone between silences, one for every offset of a 64-frame grid at 44.1 kHz,
//   spaced apart further than the largest block moves a note (4096 frames), each at a pitch of
//   its own and held for a length of its own, so that its note-off lands at its own offset;
// - a pile of 520 events on one tick, eight notes among them, one after every 65 events: a
//   host that sends fewer of the pile's events leaves out its last notes;
// - a run of notes on consecutive ticks, each overlapping the next.
#pragma once

#include <cstdint>
#include <vector>

namespace hostprobe
{
constexpr int kTicksPerQuarter = 960;
constexpr std::uint32_t kMicrosecondsPerQuarter = 500000; // 120 quarter notes a minute
constexpr int kGrid = 64;                  // the single notes cover each of its offsets
constexpr int kPileEvents = 520;           // on one tick: more than 512
constexpr int kPileNotes = 8;              // one after every kPileEvents / kPileNotes events
constexpr int kRunNotes = 16;              // on consecutive ticks
constexpr std::int64_t kProbeRate = 44100; // the rate the grid's offsets are laid out for
} // namespace hostprobe

// The probe's bytes: format 0, one track, a text event saying what it is for and how to use it.
std::vector<unsigned char> hostProbeFile();
