// Note events as the MIDI messages the instrument takes. Formats that describe a note by its
// channel, its key and a velocity from 0 to 1 (VST3, CLAP) turn it into MIDI here, so that every
// format rounds alike and hands the bridge the bytes a MIDI keyboard would send.
//
// Real-time safe: plain arithmetic, no allocation, no call into a library. Defined here, inline,
// since each wrapper calls them for every event of its hot path.
#pragma once

#include "midi/PackedMidiMsg.h"

#include <cstdint>

// The channels and keys a note event may address, as MIDI numbers them from 0.
constexpr int kMidiChannels = 16;
constexpr int kMidiKeys = 128;

// One MIDI message of `size` bytes, the bytes past it 0; size 0 when there is nothing to send.
struct MidiMessage
{
    std::uint8_t bytes[3];
    std::uint32_t size;
};

// A velocity or pressure from 0 to 1 as a MIDI data byte: the nearest of 0, 1/127, ... 127/127,
// halves rounded up, so a byte b read as b/127 comes back as b. Values below 0 give 0 and above
// 1 give 127; NaN gives 0.
inline std::uint8_t midiDataByte(double unitValue);

// A note-on of `velocity` (0 to 1) on `channel` (0 to 15) and `key` (0 to 127). Any velocity
// above 0 starts a note: one that rounds to 0 is sent as 1, since a MIDI note-on of velocity 0
// is a note-off. A velocity of 0 or less, or NaN, gives the note-off of that key, as in MIDI.
// A channel or key out of range gives no message.
inline MidiMessage noteOnMessage(int channel, int key, double velocity);
// A note-off, its release velocity rounded by midiDataByte; out of range, no message.
inline MidiMessage noteOffMessage(int channel, int key, double velocity);
// Polyphonic key pressure, rounded by midiDataByte; out of range, no message.
inline MidiMessage polyPressureMessage(int channel, int key, double pressure);

// The definitions.
namespace note_events
{
constexpr double kDataSteps = 127.0;

inline MidiMessage channelMessage(std::uint8_t status, int channel, int key, std::uint8_t value)
{
    if (channel < 0 || channel >= kMidiChannels || key < 0 || key >= kMidiKeys)
        return {{0, 0, 0}, 0};
    return {{static_cast<std::uint8_t>(status | channel), static_cast<std::uint8_t>(key), value},
            3};
}
} // namespace note_events

inline std::uint8_t midiDataByte(double unitValue)
{
    // Written so that NaN fails the first test.
    if (!(unitValue > 0.0))
        return 0;
    if (unitValue >= 1.0)
        return 127;
    return static_cast<std::uint8_t>(unitValue * note_events::kDataSteps + 0.5);
}

inline MidiMessage noteOnMessage(int channel, int key, double velocity)
{
    if (!(velocity > 0.0))
        return noteOffMessage(channel, key, 0.0);
    const std::uint8_t byte = midiDataByte(velocity);
    return note_events::channelMessage(kMidiNoteOn, channel, key, byte == 0 ? 1 : byte);
}

inline MidiMessage noteOffMessage(int channel, int key, double velocity)
{
    return note_events::channelMessage(kMidiNoteOff, channel, key, midiDataByte(velocity));
}

inline MidiMessage polyPressureMessage(int channel, int key, double pressure)
{
    return note_events::channelMessage(kMidiPolyPressure, channel, key, midiDataByte(pressure));
}
