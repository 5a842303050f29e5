/*
 * Interleaves the render's per-channel float blocks and hands them to libsndfile, which converts
 * them to the chosen sample format and writes them to the descriptor of an OutputFile. The
 * constructor opens the output and the encoder, write() is then called block after block, and
 * commit() comes last, after which nothing more can be written. The encoder must be closed while
 * the descriptor is still open.
 */
#include "tools/render/WavWriter.h"

#include <sndfile.h>

namespace
{
// A WAV file's sizes are 32-bit fields.
constexpr std::int64_t kMaxWavBytes = 0xFFFFFFFFLL;
constexpr std::int64_t kWavHeaderBytes = 44;

int bytesPerSample(SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::Pcm16:
        return 2;
    case SampleFormat::Pcm24:
        return 3;
    case SampleFormat::Float32:
        break;
    }
    return 4;
}

int sndfileSubtype(SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::Pcm16:
        return SF_FORMAT_PCM_16;
    case SampleFormat::Pcm24:
        return SF_FORMAT_PCM_24;
    case SampleFormat::Float32:
        break;
    }
    return SF_FORMAT_FLOAT;
}

void checkSize(const WavLayout& layout)
{
    // Stereo 32-bit float takes 8 bytes a frame, so at most (4294967295 - 44) / 8 = 536870906
    // frames pass. Dividing the limit, rather than multiplying the frame count, keeps a huge count
    // from overflowing. The channel count must not be 0.
    const std::int64_t frameBytes = std::int64_t{layout.channels} * bytesPerSample(layout.format);
    if (layout.frames > (kMaxWavBytes - kWavHeaderBytes) / frameBytes)
        throw OutputFileError("the render (" + std::to_string(layout.frames) +
                              " frames) does not fit in a WAV file, which holds at most 4 GiB");
}
} // namespace

WavWriter::WavWriter(const std::string& path, const WavLayout& layout)
    : output(path), channelCount(layout.channels)
{
    checkSize(layout);
    SF_INFO info{};
    info.samplerate = layout.sampleRate;
    info.channels = layout.channels;
    info.format = SF_FORMAT_WAV | sndfileSubtype(layout.format);
    // The descriptor stays the OutputFile's, which closes it.
    file = sf_open_fd(output.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (file == nullptr)
        throw OutputFileError(std::string("cannot write: ") + sf_strerror(nullptr));
    // Integer formats clip what lies beyond full scale instead of wrapping it around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

WavWriter::~WavWriter()
{
    // Runs before the members are destroyed, so libsndfile finishes with the descriptor before the
    // OutputFile closes it.
    close();
}

void WavWriter::write(const float* const* channels, int frames)
{
    interleaved.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channelCount));
    // In stereo, channel 1 of frame 3 lands at 3 * 2 + 1 = 7.
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channelCount; ++channel)
            interleaved[static_cast<std::size_t>(frame * channelCount + channel)] =
                channels[channel][frame];
    if (sf_writef_float(file, interleaved.data(), frames) != frames)
        throw OutputFileError(std::string("cannot write: ") + sf_strerror(file));
}

void WavWriter::commit()
{
    const int status = sf_close(file);
    // Cleared before anything can throw, so that the destructor does not close the handle again.
    file = nullptr;
    if (status != 0)
        throw OutputFileError("cannot write: the file could not be completed");
    output.commit();
}

void WavWriter::close()
{
    if (file != nullptr)
        sf_close(file);
    file = nullptr;
}
