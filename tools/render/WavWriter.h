// Writes the render to a WAV file through libsndfile, under a temporary name beside the target
// that becomes the target's name only when the file is complete: a failed render leaves no
// file behind, and an older file of that name stays untouched until then.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A WAV file that cannot be written: what went wrong, without the file's name.
class WavError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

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
    // Creates the temporary file; throws WavError when the target is a directory or its
    // folder cannot take a new file.
    WavWriter(const std::string& path, const WavLayout& layout);
    // Removes the temporary file unless commit() came first.
    ~WavWriter();

    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends `frames` frames, one pointer per channel.
    void write(const float* const* channels, int frames);
    // Completes the file and gives it the target's name.
    void commit();

private:
    void close();

    std::string target;
    std::string temporary;
    int channelCount;
    SNDFILE* file = nullptr;
    bool committed = false;
    std::vector<float> interleaved;
};
