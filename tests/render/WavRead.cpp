/*
 * Opens a sound file with libsndfile, reads all its frames as interleaved floats and splits them
 * into one vector a channel, whatever sample format the file stores.
 */
#include "WavRead.h"

#include <sndfile.h>

#include <stdexcept>

WavContents readWav(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    // Counts frames, not single samples; the channel vectors are sized by the frames really read.
    const sf_count_t frames = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);

    WavContents wav;
    wav.channels = info.channels;
    wav.sampleRate = info.samplerate;
    wav.format = info.format;
    wav.samples.assign(static_cast<std::size_t>(info.channels),
                       std::vector<float>(static_cast<std::size_t>(frames)));
    // With 2 channels, frame 3 of channel 1 comes from index 3 * 2 + 1 = 7.
    for (sf_count_t frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < info.channels; ++channel)
            wav.samples[static_cast<std::size_t>(channel)][static_cast<std::size_t>(frame)] =
                interleaved[static_cast<std::size_t>(frame * info.channels + channel)];
    return wav;
}
