// The instrument's output worked out independently of its code, step by step in the same
// precisions, so that tests compare samples bit for bit. Only the voices' notes and frame
// counters are needed: the pitch is always computed for 44100 frames per second.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// The equal-tempered pitch of `note`, worked out in double precision and kept in single.
inline float expectedFrequency(int note)
{
    return static_cast<float>(440.0 * std::pow(2.0, (note - 69.0) / 12.0));
}

// 2 pi and the rate the pitch is computed for, as the instrument's single-precision constants
// hold them.
constexpr float kExpectedTwoPi = 6.2831855f;
constexpr float kExpectedPitchRate = 44100.0f;

// One voice's sine at the frame where its counter reads `counter`. The phase is evaluated left
// to right in double precision.
inline float expectedVoiceSample(int note, double counter)
{
    const double phase = static_cast<double>(expectedFrequency(note)) *
                         static_cast<double>(kExpectedTwoPi) * counter /
                         static_cast<double>(kExpectedPitchRate);
    return static_cast<float>(std::sin(phase));
}

// The radians a voice of `note` advances each frame, for measurements that need the pitch, not
// the samples' bits.
inline double expectedRadiansPerFrame(int note)
{
    return static_cast<double>(expectedFrequency(note)) * static_cast<double>(kExpectedTwoPi) /
           static_cast<double>(kExpectedPitchRate);
}

// One output frame from the eight voices' samples in voice order (0.0f for a free voice): each
// sample added to the running single-precision sum, then one eighth of it.
inline float expectedFrame(const std::array<float, 8>& voiceSamples)
{
    float sum = 0.0f;
    for (float sample : voiceSamples)
        sum = sample + sum;
    return sum * 0.125f;
}

// One output frame while a single voice sounds `note` at `counter`.
inline float expectedSingleVoiceFrame(int note, double counter)
{
    return expectedFrame({expectedVoiceSample(note, counter)});
}

// A voice that sounds throughout an expected span.
struct ExpectedVoice
{
    int note;
    // Frames the voice has counted at the span's first frame: every voice counts every rendered
    // frame, sounding or not, from the instance's construction or from its last release.
    double counterAtStart;
};

// `frames` frames of the output while exactly `voices` sound, listed in voice-index order. Free
// voices are left out: the +0.0f they add changes no sum.
inline std::vector<float> expectedMix(const std::vector<ExpectedVoice>& voices, std::int64_t frames)
{
    std::vector<float> mix(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i)
    {
        std::array<float, 8> samples{};
        for (std::size_t v = 0; v < voices.size() && v < samples.size(); ++v)
            samples[v] = expectedVoiceSample(voices[v].note, voices[v].counterAtStart + i);
        mix[static_cast<std::size_t>(i)] = expectedFrame(samples);
    }
    return mix;
}
