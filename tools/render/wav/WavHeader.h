// The header of a WAV file whose length is known before its samples are written, so that it can
// be written first, even to a pipe: the RIFF chunk, the format chunk and the data chunk's head.
//
// Ours rather than libsndfile's, which cannot write a WAV file to a pipe, puts a time stamp into
// the PEAK chunk of a float file (two renders would differ), and writes the format chunk of a
// float file without the size field of its extension (cbSize), which sox warns about. The samples
// are still encoded by libsndfile (WavWriter).
#pragma once

#include "tools/render/wav/SampleFormat.h"

#include <cstdint>
#include <vector>

struct WavLayout
{
    int channels;
    int sampleRate;
    SampleFormat format;
    std::int64_t frames;
};

int bytesPerSample(SampleFormat format);

// The data chunk's size in bytes, without the pad byte that follows an odd size.
std::int64_t wavDataBytes(const WavLayout& layout);

// The whole file's size in bytes: header, samples and pad byte.
std::int64_t wavFileBytes(const WavLayout& layout);

// True when the file fits in the 32-bit sizes of a WAV file (4 GiB).
bool fitsInWav(const WavLayout& layout);

// The bytes before the samples. Integer formats: WAVE_FORMAT_PCM with the 16-byte format chunk.
// Float: WAVE_FORMAT_IEEE_FLOAT with the 18-byte format chunk (no extension) and the fact chunk
// that formats other than PCM carry. The layout must fit (fitsInWav).
std::vector<unsigned char> wavHeader(const WavLayout& layout);
