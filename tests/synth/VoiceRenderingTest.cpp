// Voice rendering at the unit level: the mix of the eight voices, and a counter that keeps
// counting past 2^24 frames, where a single-precision one would stop and the tone turn to DC.
#include "tests/support/ExpectedSine.h"
#include "tests/support/TableRows.h"
#include "tests/synth/QuelborTestKit.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double kFloatCounterLimit = 16777216.0; // 2^24: where adding 1.0f stops counting

struct LongRunCase
{
    const char* name;
    double counter; // voice 0's count of frames when the note starts
};

void PrintTo(const LongRunCase& row, std::ostream* out)
{
    *out << row.name;
}

const LongRunCase kLongRunCases[] = {
    {"CountReachesTheFloatLimitInTheBlock", kFloatCounterLimit - 3},
    {"CountAtTheFloatLimit", kFloatCounterLimit},
    {"CountPastTheFloatLimit", kFloatCounterLimit + 12345},
    {"CountOfAFiftyHourSession", 44100.0 * 3600 * 50 + 7},
};

class VoiceRenderingTable : public testing::TestWithParam<LongRunCase>
{
};

TEST_P(VoiceRenderingTable, VoiceStillPlaysItsToneFromTheExactCount)
{
    constexpr int kFrames = 64;
    const double start = GetParam().counter;
    InspectableQuelbor instrument;
    instrument.voices[0].counter = start;

    const std::vector<float> out = playBlock(instrument, {noteOn(0, 69)}, kFrames);

    for (int frame = 0; frame < kFrames; ++frame)
        ASSERT_EQ(out[frame], expectedSingleVoiceFrame(69, start + frame)) << "frame " << frame;
    for (int frame = 1; frame < kFrames; ++frame)
        ASSERT_NE(out[frame], out[frame - 1]) << "the tone stands still at frame " << frame;
    EXPECT_EQ(instrument.voices[0].counter, start + kFrames);
}

INSTANTIATE_TEST_SUITE_P(LongRuns, VoiceRenderingTable, testing::ValuesIn(kLongRunCases),
                         RowName());

// Each frame adds the voices' samples in voice order, each to the running single-precision
// sum; another order would round differently.
TEST(VoiceRendering, EightVoicesAddInVoiceOrder)
{
    constexpr int kFrames = 32;
    const std::array<int, Quelbor::kMaxVoices> notes = {21, 108, 60, 95, 33, 69, 127, 44};
    InspectableQuelbor instrument;
    std::vector<TimedEvent> events;
    for (int v = 0; v < Quelbor::kMaxVoices; ++v)
    {
        instrument.voices[v].counter = 1000.0 * v + 7;
        events.push_back(noteOn(0, notes[v]));
    }

    const std::vector<float> out = playBlock(instrument, events, kFrames);

    for (int frame = 0; frame < kFrames; ++frame)
    {
        std::array<float, Quelbor::kMaxVoices> samples;
        for (int v = 0; v < Quelbor::kMaxVoices; ++v)
            samples[v] = expectedVoiceSample(notes[v], 1000.0 * v + 7 + frame);
        ASSERT_EQ(out[frame], expectedFrame(samples)) << "frame " << frame;
    }
}
} // namespace
