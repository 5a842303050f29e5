/*
 * Computes the sizes of a WAV file and builds the header that precedes its samples. The size
 * functions all rest on bytesPerSample() and headerBytes(), so the sizes in the header agree with
 * wavFileBytes(). Sizes are computed in 64 bits but stored in 32, so a layout must pass
 * fitsInWav() before wavHeader() is called.
 */
#include "tools/render/wav/WavHeader.h"

#include <string>

namespace
{
constexpr std::int64_t kMaxChunkBytes = 0xFFFFFFFFLL;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatIeeeFloat = 3;
constexpr std::uint32_t kPcmFormatChunkBytes = 16;
constexpr std::uint32_t kFloatFormatChunkBytes = 18;
constexpr std::uint32_t kFactChunkBytes = 4;
constexpr std::int64_t kChunkHeadBytes = 8;
constexpr std::int64_t kWaveTypeBytes = 4;

class LittleEndianBytes
{
public:
    void text(const char (&fourCharacters)[5])
    {
        bytes.insert(bytes.end(), fourCharacters, fourCharacters + 4);
    }
    void u16(std::uint32_t value) { number(value, 2); }
    void u32(std::uint32_t value) { number(value, 4); }
    std::vector<unsigned char> take() { return std::move(bytes); }

private:
    // Lowest byte first, whatever the machine's own order: 0x1234 as two bytes gives 0x34, 0x12.
    // Higher bytes are dropped.
    void number(std::uint32_t value, int byteCount)
    {
        for (int i = 0; i < byteCount; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }

    std::vector<unsigned char> bytes;
};

bool isFloat(SampleFormat format)
{
    return format == SampleFormat::Float32;
}

// Everything before the first sample, the data chunk's head included: 8 + 4 + 24 + 8 = 44 bytes
// for PCM, 8 + 4 + 26 + 12 + 8 = 58 for float. It must change with wavHeader().
std::int64_t headerBytes(SampleFormat format)
{
    const std::int64_t formatChunk =
        kChunkHeadBytes + (isFloat(format) ? kFloatFormatChunkBytes : kPcmFormatChunkBytes);
    const std::int64_t factChunk = isFloat(format) ? kChunkHeadBytes + kFactChunkBytes : 0;
    return kChunkHeadBytes + kWaveTypeBytes + formatChunk + factChunk + kChunkHeadBytes;
}

// What the RIFF chunk's size counts: everything after its own head, a pad byte included.
std::int64_t riffBytes(const WavLayout& layout)
{
    const std::int64_t data = wavDataBytes(layout);
    // Chunks start at even offsets, so odd data is followed by a pad byte that the data chunk's
    // own size leaves out. One mono 24-bit frame: 44 - 8 + 3 + 1 = 40.
    return headerBytes(layout.format) - kChunkHeadBytes + data + data % 2;
}
} // namespace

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

std::int64_t wavDataBytes(const WavLayout& layout)
{
    return layout.frames * layout.channels * bytesPerSample(layout.format);
}

std::int64_t wavFileBytes(const WavLayout& layout)
{
    return kChunkHeadBytes + riffBytes(layout);
}

bool fitsInWav(const WavLayout& layout)
{
    const std::int64_t frameBytes = std::int64_t{layout.channels} * bytesPerSample(layout.format);
    const std::int64_t padByte = 1;
    // Dividing the limit avoids multiplying a huge frame count, which could overflow. For 16-bit
    // stereo, (4294967295 - 44 - 1) / 4 allows 1073741812 frames. There must be at least one
    // channel, as the frame size is the divisor.
    return layout.frames <= (kMaxChunkBytes - headerBytes(layout.format) - padByte) / frameBytes;
}

std::vector<unsigned char> wavHeader(const WavLayout& layout)
{
    const auto channels = static_cast<std::uint32_t>(layout.channels);
    const auto rate = static_cast<std::uint32_t>(layout.sampleRate);
    const auto sampleBytes = static_cast<std::uint32_t>(bytesPerSample(layout.format));
    LittleEndianBytes header;
    header.text("RIFF");
    header.u32(static_cast<std::uint32_t>(riffBytes(layout)));
    header.text("WAVE");
    header.text("fmt ");
    header.u32(isFloat(layout.format) ? kFloatFormatChunkBytes : kPcmFormatChunkBytes);
    header.u16(isFloat(layout.format) ? kFormatIeeeFloat : kFormatPcm);
    header.u16(channels);
    header.u32(rate);
    header.u32(rate * channels * sampleBytes); // bytes per second
    header.u16(channels * sampleBytes);        // bytes per frame
    header.u16(8 * sampleBytes);               // bits per sample
    // The float format chunk is 18 bytes, not 16, because of this extension size; the fact chunk
    // is written for float only.
    if (isFloat(layout.format))
    {
        header.u16(0); // no extension
        header.text("fact");
        header.u32(kFactChunkBytes);
        header.u32(static_cast<std::uint32_t>(layout.frames)); // per channel
    }
    header.text("data");
    header.u32(static_cast<std::uint32_t>(wavDataBytes(layout)));
    return header.take();
}
