// Note events as the MIDI messages the instrument takes. Formats that describe a note by its
// channel, its key and a velocity from 0 to 1 (VST3, CLAP) turn it into MIDI here, so that every
// format rounds alike and hands the bridge the bytes a MIDI keyboard would send.
//
// Real-time safe: plain arithmetic, no allocation, no call into a library.
#pragma once

#include <cstdint>

// One MIDI message of `size` bytes; size 0 when there is nothing to send.
struct MidiMessage
{
    std::uint8_t bytes[3];
    std::uint32_t size;
};

// A velocity or pressure from 0 to 1 as a MIDI data byte: the nearest of 0, 1/127, ... 127/127,
// halves rounded up, so a byte b read as b/127 comes back as b. Values below 0 give 0 and above
// 1 give 127; NaN gives 0.
std::uint8_t midiDataByte(double unitValue);

// A note-on of `velocity` (0 to 1) on `channel` (0 to 15) and `key` (0 to 127). Any velocity
// above 0 starts a note: one that rounds to 0 is sent as 1, since a MIDI note-on of velocity 0
// is a note-off. A velocity of 0 or less, or NaN, gives the note-off of that key, as in MIDI.
// A channel or key out of range gives no message.
MidiMessage noteOnMessage(int channel, int key, double velocity);
// A note-off, its release velocity rounded by midiDataByte; out of range, no message.
MidiMessage noteOffMessage(int channel, int key, double velocity);
// Polyphonic key pressure, rounded by midiDataByte; out of range, no message.
MidiMessage polyPressureMessage(int channel, int key, double pressure);
