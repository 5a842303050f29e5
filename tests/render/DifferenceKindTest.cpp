// The names the sizes that differ are given together: one cause, one name at every size.
#include "tools/render/compare/DifferenceKind.h"

#include <gtest/gtest.h>

namespace
{
constexpr DifferenceKind kMoved = DifferenceKind::NotesMovedToBlockStarts;
constexpr DifferenceKind kDropped = DifferenceKind::DroppedEvents;
constexpr DifferenceKind kOther = DifferenceKind::Other;

TEST(DifferenceKinds, NameOneCauseOnceAtEverySize)
{
    struct Row
    {
        std::vector<SizeDifference> differences;
        std::vector<DifferenceKind> named;
    };
    const Row rows[] = {
        {{{kDropped, 1040}, {kDropped, 1040}, {kDropped, 1026}}, {kDropped, kDropped, kDropped}},
        // One instrument's difference began where a block was crowded at one size only.
        {{{kOther, 39490}, {kDropped, 1026}}, {kOther, kOther}},
        {{{kMoved, 960}, {kDropped, 1040}, {kOther, 1501}}, {kMoved, kOther, kOther}},
        // Moved where the blocks differ, and something else at the largest.
        {{{kMoved, 256}, {kMoved, 512}, {kOther, 4912}}, {kMoved, kMoved, kOther}},
        {{{kMoved, 0}, {kMoved, 0}, {kMoved, 0}}, {kMoved, kMoved, kMoved}},
        // From the same frame at every size, before any event: one cause, whatever the blocks
        // around it.
        {{{kOther, 1}, {kMoved, 1}, {kMoved, 1}}, {kOther, kOther, kOther}},
        {{{kDropped, 1026}}, {kDropped}},
        {{}, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(oneNamePerCause(row.differences), row.named);
}
} // namespace
