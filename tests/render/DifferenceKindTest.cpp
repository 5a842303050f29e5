// The names the sizes that differ are given together: one cause, one name at every size.
#include "tools/render/compare/DifferenceKind.h"

#include <gtest/gtest.h>

namespace
{
constexpr DifferenceKind kMoved = DifferenceKind::NotesMovedToBlockStarts;
constexpr DifferenceKind kDropped = DifferenceKind::DroppedEvents;
constexpr DifferenceKind kOther = DifferenceKind::Other;

TEST(DifferenceKinds, NameDroppedEventsOnlyWhereEverySizeShowsThem)
{
    const std::pair<std::vector<DifferenceKind>, std::vector<DifferenceKind>> rows[] = {
        {{kDropped, kDropped, kDropped}, {kDropped, kDropped, kDropped}},
        // One instrument's difference began where a block was crowded at one size only.
        {{kOther, kDropped}, {kOther, kOther}},
        {{kMoved, kDropped, kOther}, {kMoved, kOther, kOther}},
        {{kMoved, kMoved, kOther}, {kMoved, kMoved, kOther}},
        {{kDropped}, {kDropped}},
        {{}, {}},
    };
    for (const auto& [kinds, named] : rows)
        EXPECT_EQ(oneNamePerCause(kinds), named);
}
} // namespace
