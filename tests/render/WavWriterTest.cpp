// The WAV writer linked in: the exact bytes of its headers, files of every format and channel
// count that libsndfile reads back as written, the pad byte after a data chunk of odd size, and
// renders too long for a WAV file.
#include "tools/render/wav/WavWriter.h"
#include "WavRead.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
class WavWriterTest : public ::testing::Test
{
protected:
    WavWriterTest()
    {
        std::string name = std::filesystem::temp_directory_path() / "quelbor-wav-test-XXXXXX";
        if (mkdtemp(name.data()) != nullptr)
            folder = name;
    }
    ~WavWriterTest() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

using Bytes = std::vector<unsigned char>;

Bytes fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// A header and what follows it, written out by hand: the libraries that read WAV files pass over
// a wrong byte rate, block align, fact chunk or RIFF size, so only the bytes show one.
struct HeaderCase
{
    const char* what;
    WavLayout layout;
    Bytes header;
    std::size_t dataBytes; // then a pad byte when odd
};

// clang-format off
const HeaderCase kHeaders[] = {
    {"float, 2 channels, 5 frames at 48000 Hz", {2, 48000, SampleFormat::Float32, 5},
     {'R', 'I', 'F', 'F', 90, 0, 0, 0, 'W', 'A', 'V', 'E',
      'f', 'm', 't', ' ', 18, 0, 0, 0,
      3, 0,                  // WAVE_FORMAT_IEEE_FLOAT
      2, 0,                  // channels
      0x80, 0xBB, 0, 0,      // 48000 frames a second
      0x00, 0xDC, 0x05, 0,   // 384000 bytes a second
      8, 0,                  // bytes a frame
      32, 0,                 // bits a sample
      0, 0,                  // no extension
      'f', 'a', 'c', 't', 4, 0, 0, 0,
      5, 0, 0, 0,            // frames, not samples
      'd', 'a', 't', 'a', 40, 0, 0, 0},
     40},
    {"16-bit, 2 channels, 3 frames at 44100 Hz", {2, 44100, SampleFormat::Pcm16, 3},
     {'R', 'I', 'F', 'F', 48, 0, 0, 0, 'W', 'A', 'V', 'E',
      'f', 'm', 't', ' ', 16, 0, 0, 0,
      1, 0,                  // WAVE_FORMAT_PCM
      2, 0,
      0x44, 0xAC, 0, 0,      // 44100
      0x10, 0xB1, 0x02, 0,   // 176400
      4, 0,
      16, 0,
      'd', 'a', 't', 'a', 12, 0, 0, 0},
     12},
    {"24-bit, 1 channel, 3 frames at 96000 Hz", {1, 96000, SampleFormat::Pcm24, 3},
     {'R', 'I', 'F', 'F', 46, 0, 0, 0, // the pad byte counted
      'W', 'A', 'V', 'E',
      'f', 'm', 't', ' ', 16, 0, 0, 0,
      1, 0,
      1, 0,
      0x00, 0x77, 0x01, 0,   // 96000
      0x00, 0x65, 0x04, 0,   // 288000
      3, 0,
      24, 0,
      'd', 'a', 't', 'a', 9, 0, 0, 0}, // the pad byte not counted
     9},
};
// clang-format on

TEST_F(WavWriterTest, WritesExactlyTheseHeaders)
{
    for (const HeaderCase& c : kHeaders)
    {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "out.wav";
        OutputFile output(namedOutput(path));
        WavWriter writer(output, c.layout);
        const std::vector<float> silence(static_cast<std::size_t>(c.layout.frames), 0.0f);
        const std::vector<const float*> channels(static_cast<std::size_t>(c.layout.channels),
                                                 silence.data());
        writer.write(channels.data(), static_cast<int>(c.layout.frames));
        writer.commit();

        const Bytes written = fileBytes(path);
        const std::size_t padBytes = c.dataBytes % 2;
        ASSERT_EQ(written.size(), c.header.size() + c.dataBytes + padBytes);
        EXPECT_EQ(wavFileBytes(c.layout), static_cast<std::int64_t>(written.size()));
        EXPECT_EQ(
            Bytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(c.header.size())),
            c.header);
        EXPECT_EQ(
            Bytes(written.begin() + static_cast<std::ptrdiff_t>(c.header.size()), written.end()),
            Bytes(c.dataBytes + padBytes, 0));
    }
}

struct Case
{
    SampleFormat format;
    int subtype;
    int channels;
    int frames;
    std::uintmax_t fileBytes;
};

TEST_F(WavWriterTest, WritesFilesThatLibsndfileReadsAsWritten)
{
    // Headers: 44 bytes for integers, 58 for float (18-byte format chunk, fact chunk).
    const Case cases[] = {
        {SampleFormat::Float32, SF_FORMAT_FLOAT, 2, 5, 58 + 40},
        {SampleFormat::Pcm16, SF_FORMAT_PCM_16, 2, 5, 44 + 20},
        {SampleFormat::Pcm24, SF_FORMAT_PCM_24, 3, 4, 44 + 36},
        {SampleFormat::Pcm24, SF_FORMAT_PCM_24, 1, 3, 44 + 9 + 1}, // and a pad byte
    };
    const std::vector<float> ramp{0.0f, 0.25f, -0.5f, 0.75f, -1.0f};
    for (const Case& c : cases)
    {
        const std::string path = folder / "out.wav";
        OutputFile output(namedOutput(path));
        WavWriter writer(output, WavLayout{c.channels, 48000, c.format, c.frames});
        // Two calls: the second goes on where the first stopped.
        std::vector<const float*> first(static_cast<std::size_t>(c.channels), ramp.data());
        std::vector<const float*> rest(static_cast<std::size_t>(c.channels), ramp.data() + 1);
        writer.write(first.data(), 1);
        writer.write(rest.data(), c.frames - 1);
        writer.commit();

        EXPECT_EQ(std::filesystem::file_size(path), c.fileBytes) << c.channels << " channels";
        const WavContents wav = readWav(path);
        EXPECT_EQ(wav.format, SF_FORMAT_WAV | c.subtype);
        EXPECT_EQ(wav.sampleRate, 48000);
        ASSERT_EQ(wav.channels, c.channels);
        for (const std::vector<float>& channel : wav.samples)
            EXPECT_EQ(channel, std::vector<float>(ramp.begin(), ramp.begin() + c.frames));
    }
}

TEST_F(WavWriterTest, RefusesARenderLongerThanAWavFileHoldsAndLeavesNoFile)
{
    const std::int64_t maxFrames = (0xFFFFFFFFLL - 58 - 1) / 8;
    OutputFile fits(namedOutput((folder / "fits.wav").string()));
    EXPECT_NO_THROW(WavWriter(fits, WavLayout{2, 44100, SampleFormat::Float32, maxFrames}));
    OutputFile tooLong(namedOutput((folder / "long.wav").string()));
    EXPECT_THROW(WavWriter(tooLong, WavLayout{2, 44100, SampleFormat::Float32, maxFrames + 1}),
                 OutputFileError);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}
} // namespace
