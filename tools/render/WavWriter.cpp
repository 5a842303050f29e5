#include "tools/render/WavWriter.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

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
    const std::int64_t frameBytes = std::int64_t{layout.channels} * bytesPerSample(layout.format);
    if (layout.frames > (kMaxWavBytes - kWavHeaderBytes) / frameBytes)
        throw WavError("the render (" + std::to_string(layout.frames) +
                       " frames) does not fit in a WAV file, which holds at most 4 GiB");
}

[[noreturn]] void failWithErrno(const char* what)
{
    throw WavError(std::string(what) + ": " + std::strerror(errno));
}

// mkstemp makes its file private; the finished WAV gets the permissions of any new file.
void giveUsualPermissions(int descriptor)
{
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
}
} // namespace

WavWriter::WavWriter(const std::string& path, const WavLayout& layout)
    : target(path), channelCount(layout.channels)
{
    checkSize(layout);
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        throw WavError("cannot write: it is a directory");

    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".tmp-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0)
        failWithErrno("cannot write");
    temporary = name.data();
    giveUsualPermissions(descriptor);

    SF_INFO info{};
    info.samplerate = layout.sampleRate;
    info.channels = layout.channels;
    info.format = SF_FORMAT_WAV | sndfileSubtype(layout.format);
    file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr)
    {
        const std::string reason = sf_strerror(nullptr);
        ::close(descriptor);
        std::remove(temporary.c_str());
        throw WavError("cannot write: " + reason);
    }
    // Integer formats clip what lies beyond full scale instead of wrapping it around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

WavWriter::~WavWriter()
{
    close();
    if (!committed)
        std::remove(temporary.c_str());
}

void WavWriter::write(const float* const* channels, int frames)
{
    interleaved.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channelCount));
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channelCount; ++channel)
            interleaved[static_cast<std::size_t>(frame * channelCount + channel)] =
                channels[channel][frame];
    if (sf_writef_float(file, interleaved.data(), frames) != frames)
        throw WavError(std::string("cannot write: ") + sf_strerror(file));
}

void WavWriter::commit()
{
    if (sf_close(file) != 0)
    {
        file = nullptr;
        throw WavError("cannot write: the file could not be completed");
    }
    file = nullptr;
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
        failWithErrno("cannot write");
    committed = true;
}

void WavWriter::close()
{
    if (file != nullptr)
        sf_close(file);
    file = nullptr;
}
