// Reads a WAV file back for checking, through libsndfile.
#pragma once

#include <string>
#include <vector>

struct WavContents
{
    int channels = 0;
    int sampleRate = 0;
    int format = 0;                          // libsndfile's SF_FORMAT_* bits
    std::vector<std::vector<float>> samples; // one vector a channel
};

// Throws std::runtime_error when the file cannot be read as a sound file.
WavContents readWav(const std::string& path);
