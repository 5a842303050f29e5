// One oscillator slot of the instrument's voice bank.
#pragma once

#include "base/IntTypes.h"

// Voices are built with this rate and given it again at every release; the pitch is computed
// for it whatever rate the host runs at.
constexpr float kVoiceSampleRate = 44100.0f;

struct Voice
{
    // Frames rendered since the voice was built or last released, sounding or not: the
    // oscillator's time. It is a 64-bit double rather than a float because a float stops
    // counting at 2^24 frames (about 6.3 minutes at 44.1 kHz), after which a note on the voice
    // would add a constant instead of a tone. A double counts every frame exactly up to 2^53,
    // and below 2^24 it holds the same values a float would, so the output is the same.
    double counter = 0.0;
    int32 active = 0;                    // 1 while sounding, 0 when free
    int32 note = 0;                      // MIDI note number while sounding
    float sampleRate = kVoiceSampleRate; // frames per second that turn `counter` into time
};
