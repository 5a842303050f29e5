// The MIDI 1.0 bytes that every format carries:
// - the status types and the system statuses;
// - the masks that split a status byte into its type and its channel;
// - the highest controller number and the pitch bend's centre.
#pragma once

#include "base/IntTypes.h"

// Status types, the high nibble of a status byte.
enum MidiStatus : uint8
{
    kMidiNoteOff = 0x80,
    kMidiNoteOn = 0x90,
    kMidiPolyPressure = 0xA0,
    kMidiControlChange = 0xB0,
    kMidiProgramChange = 0xC0,
    kMidiChannelPressure = 0xD0,
    kMidiPitchBend = 0xE0,
    kMidiSystem = 0xF0,
};

// System statuses, complete status bytes.
enum MidiSystemStatus : uint8
{
    kMidiSysexStart = 0xF0,
    kMidiMtcQuarterFrame = 0xF1,
    kMidiSongPosition = 0xF2,
    kMidiSongSelect = 0xF3,
    kMidiTuneRequest = 0xF6,
    kMidiSysexEnd = 0xF7,
    kMidiTimingClock = 0xF8,
    kMidiStart = 0xFA,
    kMidiContinue = 0xFB,
    kMidiStop = 0xFC,
    kMidiActiveSensing = 0xFE,
    kMidiSystemReset = 0xFF,
};

constexpr uint8 kMidiTypeMask = 0xF0;
constexpr uint8 kMidiChannelMask = 0x0F;
constexpr uint8 kMidiHighestController = 127;
constexpr uint16 kPitchBendCentre = 8192;
