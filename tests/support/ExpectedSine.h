// The instrument's output computed independently, step by step as the oscillator is defined, so
// tests can compare rendered audio bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// A voice that sounds throughout the expected span.
struct ExpectedVoice
{
    int note;
    // Frames the voice has counted at the span's first frame: every voice counts every rendered
    // frame, sounding or not, from the instance's construction or from its last release.
    double counterAtStart;
};

// One voice's sample when its counter is `counter`. Each step's precision and order are part of
// the definition: pitch in double rounded to float, the phase in double from left to right with
// the single-precision 2 pi and rate, the sine rounded to float.
inline float expectedVoiceSample(int note, double counter)
{
    const float frequency = static_cast<float>(440.0 * std::pow(2.0, (note - 69.0) / 12.0));
    const double phase = static_cast<double>(frequency) * static_cast<double>(6.2831855f) *
                         counter / static_cast<double>(44100.0f);
    return static_cast<float>(std::sin(phase));
}

// `frames` frames of the output while exactly `voices` sound, listed in voice-index order (free
// voices add +0.0f, which changes no sum a sounding voice leaves, so they are left out).
inline std::vector<float> expectedMix(const std::vector<ExpectedVoice>& voices, std::int64_t frames)
{
    std::vector<float> mix(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i)
    {
        float sum = 0.0f;
        for (const ExpectedVoice& voice : voices)
            sum = expectedVoiceSample(voice.note, voice.counterAtStart + i) + sum;
        mix[static_cast<std::size_t>(i)] = sum * 0.125f;
    }
    return mix;
}
