// A Standard MIDI File as read from disk: its header and its tracks of timed events, times
// still in ticks.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A file that cannot be played: what is wrong with it, without the file's name.
class MidiFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

constexpr unsigned char kSysexStatus = 0xF0;
constexpr unsigned char kEscapeStatus = 0xF7;   // a sysex continuation, or raw bytes to send
constexpr unsigned char kEndOfExclusive = 0xF7; // the last byte of a complete sysex dump
constexpr unsigned char kMetaStatus = 0xFF;
constexpr unsigned char kMetaEndOfTrack = 0x2F;
constexpr unsigned char kMetaSetTempo = 0x51;

struct MidiFileEvent
{
    std::int64_t tick; // from the start of the track
    // A channel message: its status and data bytes, running status written out.
    // A sysex event: F0 or F7, then the bytes that follow it in the file, without the length.
    // A meta event: FF, its type, then its data, without the length.
    std::vector<unsigned char> bytes;

    bool isMeta(unsigned char type) const
    {
        return bytes.size() >= 2 && bytes[0] == kMetaStatus && bytes[1] == type;
    }
};

struct MidiTrack
{
    // In file order, which is time order; the last is the End of Track event.
    std::vector<MidiFileEvent> events;
};

struct MidiFile
{
    int format = 0;          // 0: one track; 1: tracks played together
    int ticksPerQuarter = 0; // the header's division: ticks per quarter note, 1 ... 32767
    std::vector<MidiTrack> tracks;
    // Damage the reader repaired, a line each: what it was, its byte offset, what was done.
    std::vector<std::string> repairs;
};
