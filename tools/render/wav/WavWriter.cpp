/*
 * Streams a render front to back: the constructor checks the size, writes the finished header and
 * opens a headerless libsndfile stream over the sink, write() interleaves and encodes blocks, and
 * commit() closes the encoder, checks the frame count and pads. Header and pad byte go straight to
 * writeToSink; samples reach it through libsndfile's callbacks. The sink carries the byte count
 * and errno between these paths, so a failure inside a callback keeps its cause.
 */
#include "tools/render/wav/WavWriter.h"

#include "tools/render/system/WriteAll.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sndfile.h>

namespace
{
using Sink = WavWriter::Sink;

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

// All of `bytes`; false, with the sink's error set, when a write fails.
bool writeToSink(Sink& sink, const void* bytes, std::size_t count)
{
    const std::size_t done = writeAll(sink.descriptor, bytes, count);
    // Counted even when the write falls short, so that sinkWrite can report the partial length.
    sink.written += static_cast<std::int64_t>(done);
    if (done == count)
        return true;
    // Taken at once, before another library call can change errno.
    sink.error = errno;
    return false;
}

// libsndfile's virtual I/O over the sink: a stream written forward, never read or rewound,
// which is all it needs to encode headerless samples.
Sink& sinkOf(void* user)
{
    return *static_cast<Sink*>(user);
}

sf_count_t sinkLength(void* user)
{
    return sinkOf(user).written;
}

sf_count_t sinkSeek(sf_count_t offset, int whence, void* user)
{
    const sf_count_t position = sinkOf(user).written;
    // With 100 bytes written, SEEK_SET to 100 or SEEK_END by 0 returns 100; SEEK_SET to 0 returns
    // -1.
    const bool staysPut =
        (whence == SEEK_CUR || whence == SEEK_END) ? offset == 0 : offset == position;
    return staysPut ? position : -1;
}

sf_count_t sinkRead(void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t sinkWrite(const void* bytes, sf_count_t count, void* user)
{
    const sf_count_t before = sinkOf(user).written;
    writeToSink(sinkOf(user), bytes, static_cast<std::size_t>(count));
    return sinkOf(user).written - before;
}

sf_count_t sinkTell(void* user)
{
    return sinkOf(user).written;
}

SF_VIRTUAL_IO kSinkIo = {sinkLength, sinkSeek, sinkRead, sinkWrite, sinkTell};
} // namespace

WavWriter::WavWriter(OutputFile& output, const WavLayout& layout)
    : output(output), layout(layout), sink{output.descriptor(), 0, 0}
{
    if (!fitsInWav(layout))
        throw OutputFileError("the render (" + std::to_string(layout.frames) +
                              " frames) does not fit in a WAV file, which holds at most 4 GiB");
    const std::vector<unsigned char> header = wavHeader(layout);
    if (!writeToSink(sink, header.data(), header.size()))
        failWriting();
    sink.written = 0; // libsndfile's stream starts after the header

    SF_INFO info{};
    info.samplerate = layout.sampleRate;
    info.channels = layout.channels;
    // Raw keeps libsndfile from adding a header of its own; WAV samples are little-endian.
    info.format = SF_FORMAT_RAW | sndfileSubtype(layout.format) | SF_ENDIAN_LITTLE;
    // The stream keeps the sink's address, which holds because the writer cannot be copied.
    file = sf_open_virtual(&kSinkIo, SFM_WRITE, &info, &sink);
    if (file == nullptr)
        throw OutputFileError(std::string("cannot write: ") + sf_strerror(nullptr));
    // Integer formats clip what lies beyond full scale instead of wrapping it around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

WavWriter::~WavWriter()
{
    close();
}

void WavWriter::write(const float* const* channels, int frames)
{
    const int channelCount = layout.channels;
    const bool integers = layout.format != SampleFormat::Float32;
    interleaved.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channelCount));
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channelCount; ++channel)
        {
            // Planar to interleaved: with 2 channels, channel 1 of frame 3 lands at 3 * 2 + 1 = 7.
            const float sample = channels[channel][frame];
            // libsndfile turns NaN into full scale, negative.
            interleaved[static_cast<std::size_t>(frame * channelCount + channel)] =
                integers && !std::isfinite(sample) ? 0.0f : sample;
        }
    if (sf_writef_float(file, interleaved.data(), frames) != frames)
        failWriting();
    framesWritten += frames;
}

void WavWriter::commit()
{
    // Closing comes first: it may flush samples, and a failure there shows only in sink.error.
    close();
    if (sink.error != 0)
        failWriting();
    // The header is already out and cannot be corrected on a pipe, so too few frames fail just as
    // too many do.
    if (framesWritten != layout.frames)
        throw OutputFileError("cannot write: " + std::to_string(framesWritten) +
                              " frames rendered where the header declares " +
                              std::to_string(layout.frames));
    const unsigned char padByte = 0; // a RIFF chunk of odd size is followed by one
    // Three mono frames of 24 bits make 9 bytes, so one pad byte follows.
    if (wavDataBytes(layout) % 2 != 0 && !writeToSink(sink, &padByte, 1))
        failWriting();
    output.commit();
}

void WavWriter::close()
{
    if (file != nullptr)
        sf_close(file);
    // Lets the destructor call close() again after commit().
    file = nullptr;
}

void WavWriter::failWriting() const
{
    const char* reason = sink.error != 0 ? std::strerror(sink.error) : sf_strerror(file);
    throw OutputFileError(std::string("cannot write: ") + reason);
}
