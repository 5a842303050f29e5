// The CLAP, VST3 and LV2 builds processing while a second thread makes the state calls their
// formats forbid then (tests/validator/StateCallRaces.h): every block rendered in full or refused
// with nothing written, never cut short or written in part. A ThreadSanitizer build runs these
// tests to find any state the two threads touch unguarded.
#include "tests/support/TableRows.h"
#include "tests/validator/StateCallRaces.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr int kBlocks = 2000;

class StateCalls : public testing::TestWithParam<RaceCase>
{
};

TEST_P(StateCalls, ConcurrentlyWithBlocksAreRefusedOrComeBetweenThem)
{
    const std::unique_ptr<RacedInstance> instance = GetParam().make();
    const RaceCounts counts = race(*instance, kBlocks);
    EXPECT_EQ(counts.partial, 0) << "blocks written in part or taken without being written";
    RecordProperty("blocks", counts.blocks);
    RecordProperty("taken", counts.taken);
}

INSTANTIATE_TEST_SUITE_P(Formats, StateCalls, testing::ValuesIn(raceCases()), RowName());
} // namespace
