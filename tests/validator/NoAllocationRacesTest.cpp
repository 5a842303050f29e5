// Nothing the CLAP, VST3 and LV2 builds do while a second thread makes the state calls their
// formats forbid during processing touches the heap: neither the blocks, nor the state calls
// that come between them, nor the refusals on either side (tests/validator/StateCallRaces.h).
#include "tests/support/TableRows.h"
#include "tests/validator/HeapCallCounter.h"
#include "tests/validator/StateCallRaces.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class NoAllocationRaces : public testing::TestWithParam<RaceCase>
{
};

TEST_P(NoAllocationRaces, NoneWhileStateCallsComeDuringBlocks)
{
    const std::unique_ptr<RacedInstance> instance = GetParam().make();
    HeapCallCounter counter;
    const long before = counter.calls();
    const RaceCounts counts = race(*instance, 500, &counter);
    EXPECT_EQ(counter.calls() - before, 0);
    EXPECT_EQ(counts.partial, 0);
    RecordProperty("taken", counts.taken);
}

INSTANTIATE_TEST_SUITE_P(Formats, NoAllocationRaces, testing::ValuesIn(raceCases()), RowName());
} // namespace
