// The WAV writer linked in: files of every format and channel count that libsndfile reads back
// as written, the pad byte after a data chunk of odd size, and renders too long for a WAV file.
#include "tools/render/audio/WavWriter.h"
#include "WavRead.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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
        WavWriter writer(path, WavLayout{c.channels, 48000, c.format, c.frames});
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
    EXPECT_NO_THROW(WavWriter((folder / "fits.wav").string(),
                              WavLayout{2, 44100, SampleFormat::Float32, maxFrames}));
    EXPECT_THROW(WavWriter((folder / "long.wav").string(),
                           WavLayout{2, 44100, SampleFormat::Float32, maxFrames + 1}),
                 OutputFileError);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}
} // namespace
