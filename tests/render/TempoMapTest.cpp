#include "tools/render/midifile/TempoMap.h"
#include "tools/render/midifile/MidiFile.h"

#include <gtest/gtest.h>

namespace
{
constexpr std::int64_t kRate = 44100;

// At 480 ticks per quarter and 120 quarters a minute a tick lasts 735/16 frames at 44.1 kHz.
TEST(TempoMap, PlacesTicksAtTheDefaultTempoByTheNearestFrameWithHalvesGoingLater)
{
    const TempoMap map(480, {});
    const std::pair<std::int64_t, std::int64_t> tickToFrame[] = {
        {0, 0},       // start
        {16, 735},    // a whole frame
        {480, 22050}, // one quarter note: half a second
        {1, 46},      // 45.9375
        {7, 322},     // 321.5625
        {9, 413},     // 413.4375
        {8, 368},     // 367.5: the half goes to the later frame
        {24, 1103},   // 1102.5
    };
    for (const auto& [tick, frame] : tickToFrame)
        EXPECT_EQ(map.frameAt(tick, kRate), frame) << "tick " << tick;
    EXPECT_EQ(map.frameAt(480, 48000), 24000);
}

TEST(TempoMap, AddsTheSegmentsBeforeATickAtTheirOwnTempo)
{
    const TempoMap map(480, {{480, 250000}, {960, 1000000}});
    EXPECT_EQ(map.frameAt(480, kRate), 22050);
    EXPECT_EQ(map.frameAt(720, kRate), 27563); // 22050 + 5512.5
    EXPECT_EQ(map.frameAt(960, kRate), 22050 + 11025);
    EXPECT_EQ(map.frameAt(1440, kRate), 22050 + 11025 + 44100);
}

TEST(TempoMap, TakesChangesInTickOrderAndTheLastOfOneTick)
{
    const TempoMap map(96, {{192, 1000000}, {0, 250000}, {192, 2000000}, {0, 1000000}});
    EXPECT_EQ(map.frameAt(192, kRate), 2 * 44100);
    EXPECT_EQ(map.frameAt(288, kRate), 2 * 44100 + 2 * 44100);
}

// A sum of rounded seconds drifts; the map's integer sum does not: two ticks of 1/3 and 2/3
// of a second make exactly one second, a thousand times over.
TEST(TempoMap, StaysExactOverManyChanges)
{
    std::vector<TempoChange> changes;
    for (std::int64_t tick = 0; tick < 2000; tick += 2)
    {
        changes.push_back({tick, 333333});
        changes.push_back({tick + 1, 666667});
    }
    const TempoMap map(1, changes);
    EXPECT_EQ(map.frameAt(1, kRate), 14700); // 14699.985...
    EXPECT_EQ(map.frameAt(2, kRate), 44100);
    EXPECT_EQ(map.frameAt(2000, kRate), 1000 * 44100);
    EXPECT_EQ(map.frameAt(2000, 96000), 1000 * 96000);
}

// Near the longest piece, at the finest division, the slowest tempo and the highest rate,
// the result still matches the rule computed in 128 bits.
TEST(TempoMap, HoldsItsRuleAtTheEdgesOfItsRange)
{
    const int ticksPerQuarter = 32767;
    const std::uint32_t slowest = 0xFFFFFF;
    const TempoMap map(ticksPerQuarter, {{0, slowest}});
    const std::int64_t tick = 23 * 3600 * (32767000000 / slowest);
    for (const std::int64_t rate : {std::int64_t{1}, kRate, TempoMap::kMaxSampleRate})
    {
        const unsigned __int128 scaled = static_cast<unsigned __int128>(tick) * slowest;
        const unsigned __int128 divisor = static_cast<unsigned __int128>(ticksPerQuarter) * 1000000;
        const auto expected = static_cast<std::int64_t>(
            (2 * scaled * static_cast<unsigned>(rate) + divisor) / (2 * divisor));
        EXPECT_EQ(map.frameAt(tick, rate), expected) << "rate " << rate;
    }
}

TEST(TempoMap, RefusesATempoOfZero)
{
    EXPECT_THROW(TempoMap(480, {{960, 0}}), MidiFileError);
}

TEST(TempoMap, RefusesPositionsBeyondItsLongestPiece)
{
    const std::int64_t lastTick = TempoMap::kMaxSeconds * 2; // 2 ticks a second at 120 bpm, 1 tpq
    const TempoMap map(1, {});
    EXPECT_EQ(map.frameAt(lastTick, kRate), TempoMap::kMaxSeconds * kRate);
    EXPECT_THROW(map.frameAt(lastTick + 1, kRate), MidiFileError);
    EXPECT_THROW(map.frameAt(std::int64_t{1} << 59, kRate), MidiFileError);
    EXPECT_THROW(TempoMap(1, {{lastTick + 1, 500000}}), MidiFileError);
}
} // namespace
