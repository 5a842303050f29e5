// Writes the render to a WAV file through libsndfile, into an OutputFile, so that the WAV file
// appears under its name only when complete.
#pragma once

#include "tools/render/OutputFile.h"

#include <cstdint>
#include <string>
#include <vector>

enum class SampleFormat
{
    Float32, // 32-bit float, the plug-in's samples exactly
    Pcm16,   // 16-bit integer; samples beyond -1 ... +1 are clipped
    Pcm24,   // 24-bit integer; the same
};

struct WavLayout
{
    int channels;
    int sampleRate;
    SampleFormat format;
    std::int64_t frames; // to be written; refused when the file would pass 4 GiB
};

typedef struct sf_private_tag SNDFILE; // as <sndfile.h> declares it

class WavWriter
{
public:
    // Creates the file under its temporary name; throws OutputFileError when the target is a
    // directory, its folder cannot take a new file, or the render would not fit in a WAV file.
    WavWriter(const std::string& path, const WavLayout& layout);
    // Leaves no file unless commit() came first.
    ~WavWriter();

    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends `frames` frames, one pointer per channel.
    void write(const float* const* channels, int frames);
    // Completes the file and gives it the target's name.
    void commit();

private:
    void close();

    OutputFile output;
    int channelCount;
    SNDFILE* file = nullptr;
    std::vector<float> interleaved;
};
