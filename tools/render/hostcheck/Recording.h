// A recording or export to be checked, read whole through libsndfile: WAV files of any rate,
// 8-, 16-, 24- or 32-bit integer or float samples, any number of channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Recording
{
    std::int64_t sampleRate = 0;
    std::int64_t frames = 0;
    int bits = 0;         // of each sample as stored
    bool isFloat = false; // float or double samples
    // The distance between two values an integer sample can take, on the scale of -1 ... +1; 0
    // for floats, whose rounding is relative.
    double step = 0.0;
    std::vector<std::vector<float>> channels; // one vector a channel, `frames` each
};

// Throws std::runtime_error with a one-line message that begins with the file when it cannot
// be read, is not a sound file or holds no frame.
Recording readRecording(const std::string& path);
