// What the plug-in plays: pitch, level, timing and mix, bit for bit against the oscillator's
// definition, and the same bits whatever the host's rate or block size.
#include "tests/plugin/ModuleFixture.h"
#include "tests/support/ExpectedSine.h"
#include "tests/support/MeasuredFrequency.h"
#include "tests/support/SameBits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr std::int64_t kOneSecond = 44100;

double largestMagnitude(const std::vector<float>& samples)
{
    double largest = 0.0;
    for (float sample : samples)
        largest = std::max(largest, std::fabs(static_cast<double>(sample)));
    return largest;
}

// A sine sampled for a second comes within a millionth of its peak; the bound leaves room.
void expectPeakOfOneVoice(const std::vector<float>& samples)
{
    EXPECT_LE(largestMagnitude(samples), 0.125);
    EXPECT_GE(largestMagnitude(samples), 0.125 * (1.0 - 1e-5));
}

// Notes on and off at block edges, inside blocks, several on one frame, a velocity-0 note-on, the
// same note twice, and more notes than voices.
std::vector<TimedEvent> blockEdgeTimeline()
{
    return {noteOn(0, 60),           noteOn(0, 64),     noteOn(1, 67),      noteOn(63, 72),
            noteOff(64, 64),         noteOn(64, 64),    noteOn(511, 69),    noteOn(512, 69),
            midi(700, 0xB0, 7, 100), noteOff(1000, 60), noteOn(1000, 48),   noteOn(2047, 50),
            noteOn(2048, 52),        noteOn(2049, 53),  noteOn(2050, 55),   midi(3000, 0x90, 67, 0),
            noteOff(4095, 69),       noteOn(4096, 71),  noteOff(4097, 69),  noteOff(5000, 72),
            noteOn(8191, 74),        noteOff(8192, 48), noteOff(10000, 64), noteOn(12000, 76)};
}
} // namespace

using ModuleSound = ModuleTest;

struct PitchCase
{
    int note;
    double hertz; // equal temperament, 440 Hz at note 69
};

// Note 60 is middle C, 261.63 Hz to two places.
const PitchCase kPitchCases[] = {
    {69, 440.0}, {60, 261.625565}, {81, 880.0}, {57, 220.0}, {21, 27.5}, {108, 4186.009045},
};

TEST_F(ModuleSound, EachNoteIsItsEqualTemperedSineAtOneEighthOnBothOutputs)
{
    for (const PitchCase& pitch : kPitchCases)
    {
        SCOPED_TRACE(pitch.note);
        auto instance = startedInstance();
        const RenderResult result = renderFrames(*instance, {noteOn(0, pitch.note)}, kOneSecond);
        EXPECT_TRUE(sameBits(result.left, expectedMix({{pitch.note, 0.0}}, kOneSecond)));
        EXPECT_TRUE(sameBits(result.right, result.left));
        EXPECT_NEAR(measuredFrequency(result.left, kConcertRate), pitch.hertz, 0.001);
        expectPeakOfOneVoice(result.left);
    }
}

// Each message changes the frames from its own offset on, and none before: a note-on at 100 of a
// 256-frame block, a second note-on at 100 of the next block while the first sounds, and a
// note-off at 200 of the third.
TEST_F(ModuleSound, MessagesTakeEffectAtTheirOwnFrame)
{
    auto instance = startedInstance();
    const RenderResult result = renderFrames(
        *instance, {noteOn(100, 60), noteOn(256 + 100, 69), noteOff(512 + 200, 60)}, 768, 256);
    EXPECT_TRUE(sameBitsAt(result.left, 0, std::vector<float>(100, 0.0f)));
    EXPECT_TRUE(sameBitsAt(result.left, 100, expectedMix({{60, 100}}, 256)));
    EXPECT_TRUE(sameBitsAt(result.left, 356, expectedMix({{60, 356}, {69, 356}}, 356)));
    EXPECT_TRUE(sameBitsAt(result.left, 712, expectedMix({{69, 712}}, 56)));
    EXPECT_TRUE(sameBits(result.right, result.left));
}

TEST_F(ModuleSound, EightVoicesGiveTheMeanOfEightSines)
{
    const int chord[] = {48, 55, 60, 64, 67, 70, 74, 79};
    std::vector<TimedEvent> events;
    std::vector<ExpectedVoice> voices;
    for (int note : chord)
    {
        events.push_back(noteOn(0, note));
        voices.push_back({note, 0.0});
    }
    auto instance = startedInstance();
    const RenderResult result = renderFrames(*instance, events, kOneSecond);
    EXPECT_TRUE(sameBits(result.left, expectedMix(voices, kOneSecond)));
    EXPECT_TRUE(sameBits(result.right, result.left));
}

// The pitch is computed for 44100 frames per second at any host rate.
TEST_F(ModuleSound, HostRateChangesNoBit)
{
    auto concert = startedInstance(kConcertRate);
    host.sampleRate = 48000.0f;
    auto other = startedInstance(48000.0f);
    const RenderResult atConcertRate = renderFrames(*concert, blockEdgeTimeline(), 3 * 4096 + 123);
    const RenderResult atOtherRate = renderFrames(*other, blockEdgeTimeline(), 3 * 4096 + 123);
    EXPECT_TRUE(sameBits(atOtherRate.left, atConcertRate.left));
    EXPECT_TRUE(sameBits(atOtherRate.right, atConcertRate.right));
}

TEST_F(ModuleSound, BlockSizeChangesNoBit)
{
    constexpr std::int64_t kFrames = 3 * 4096 + 123;
    auto reference = startedInstance();
    const RenderResult inOneBlockOfFour =
        renderFrames(*reference, blockEdgeTimeline(), kFrames, 4096);
    for (VstInt32 blockSize : {1, 64, 512})
    {
        SCOPED_TRACE(blockSize);
        auto instance = startedInstance();
        const RenderResult result =
            renderFrames(*instance, blockEdgeTimeline(), kFrames, blockSize);
        EXPECT_TRUE(sameBits(result.left, inOneBlockOfFour.left));
        EXPECT_TRUE(sameBits(result.right, inOneBlockOfFour.right));
    }
}

// A 32-bit float counter stops at 2^24 frames, and a note on such a voice is a constant. Every
// voice counts from construction, so rendering past 2^24 frames in silence brings all eight there.
TEST_F(ModuleSound, AVoicePastTwoToTheTwentyFourFramesStillPlaysItsTone)
{
    constexpr std::int64_t kChunk = 1 << 20;
    constexpr std::int64_t kSilentFrames = 16 * kChunk + 1000;
    auto instance = startedInstance();
    for (std::int64_t done = 0; done < kSilentFrames;)
    {
        const std::int64_t chunk = std::min(kChunk, kSilentFrames - done);
        renderFrames(*instance, {}, chunk, kLargestBlock);
        done += chunk;
    }

    const RenderResult result = renderFrames(*instance, {noteOn(0, 69)}, kOneSecond, 4096);
    EXPECT_TRUE(sameBits(result.left, expectedMix({{69, kSilentFrames}}, kOneSecond)));
    EXPECT_NEAR(measuredFrequency(result.left, kConcertRate), 440.0, 0.001);
    expectPeakOfOneVoice(result.left);
}
