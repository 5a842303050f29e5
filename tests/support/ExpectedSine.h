// The instrument's output worked out independently of its code, step by step in the same
// precisions, so that tests compare samples bit for bit. Only the voices' notes and frame
// counters are needed: the pitch is always computed for 44100 frames per second.
#pragma once

#include <array>
#include <cmath>

// The equal-tempered pitch of `note`, worked out in double precision and kept in single.
inline float expectedFrequency(int note)
{
    return static_cast<float>(440.0 * std::pow(2.0, (note - 69.0) / 12.0));
}

// One voice's sine at the frame where its counter reads `counter`. The phase is evaluated left
// to right in double precision, with 2 pi and the rate as the single-precision constants give.
inline float expectedVoiceSample(int note, double counter)
{
    const double phase = static_cast<double>(expectedFrequency(note)) *
                         static_cast<double>(6.2831855f) * counter / static_cast<double>(44100.0f);
    return static_cast<float>(std::sin(phase));
}

// One output frame from the eight voices' samples in voice order (0.0f for a free voice): each
// sample added to the running single-precision sum, then one eighth of it.
inline float expectedMix(const std::array<float, 8>& voiceSamples)
{
    float sum = 0.0f;
    for (float sample : voiceSamples)
        sum = sample + sum;
    return sum * 0.125f;
}

// One output frame while a single voice sounds `note` at `counter`.
inline float expectedSingleVoiceFrame(int note, double counter)
{
    return expectedMix({expectedVoiceSample(note, counter)});
}
