/*
 * Loads a sound file through libsndfile into one float vector for each channel, noting its sample
 * rate and how finely its samples were stored. A failed open, an empty file or a short read
 * becomes an exception with the path in front, so a Recording that is returned holds every frame
 * the file declares.
 */
#include "tools/render/hostcheck/Recording.h"

#include <sndfile.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace
{
struct Closer
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Bits as stored, and whether the samples are floats, from libsndfile's subtype.
void setEncoding(Recording& recording, int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        recording.bits = 8;
        break;
    case SF_FORMAT_PCM_16:
        recording.bits = 16;
        break;
    case SF_FORMAT_PCM_24:
        recording.bits = 24;
        break;
    case SF_FORMAT_PCM_32:
        recording.bits = 32;
        break;
    case SF_FORMAT_DOUBLE:
        recording.bits = 64;
        recording.isFloat = true;
        break;
    default:
        recording.bits = 32;
        recording.isFloat = true;
        break;
    }
    // The gap between neighbouring stored values when full scale is 1: 16 bits give 2^-15, or
    // 1/32768. Floats have no fixed gap, which 0 stands for.
    recording.step = recording.isFloat ? 0.0 : std::ldexp(1.0, 1 - recording.bits);
}
} // namespace

Recording readRecording(const std::string& path)
{
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, Closer> file(sf_open(path.c_str(), SFM_READ, &info));
    // A failed open leaves no handle, so the null argument asks libsndfile for the text of that
    // failure.
    if (!file)
        throw std::runtime_error(path + ": cannot be read as a recording: " + sf_strerror(nullptr));
    if (info.frames <= 0 || info.channels <= 0)
        throw std::runtime_error(path + ": the recording holds no frame");
    Recording recording;
    recording.sampleRate = info.samplerate;
    recording.frames = info.frames;
    setEncoding(recording, info.format);
    // Integer samples read as floats keep their exact values: n / 2^(bits-1).
    sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * channels);
    // This call counts frames, not single samples, which is why the buffer is sized as frames
    // times channels.
    const sf_count_t read = sf_readf_float(file.get(), interleaved.data(), info.frames);
    if (read != info.frames)
        throw std::runtime_error(path + ": the recording ends before the frames it declares");
    recording.channels.assign(channels, std::vector<float>(static_cast<std::size_t>(read)));
    for (std::size_t frame = 0; frame < static_cast<std::size_t>(read); ++frame)
        for (std::size_t channel = 0; channel < channels; ++channel)
            recording.channels[channel][frame] = interleaved[frame * channels + channel];
    return recording;
}
