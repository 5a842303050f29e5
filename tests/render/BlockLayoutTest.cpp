// The blocks of a render kept as runs: a block shortened to carry at most 255 events, and the
// blocks of no frames that carry the rest of a crowded frame, are found where they were.
#include "tools/render/compare/BlockLayout.h"

#include <gtest/gtest.h>

namespace
{
TEST(BlockLayout, FindsTheBlockOfEveryFrameAcrossShortenedAndEmptyBlocks)
{
    BlockLayout layout;
    for (const Block& block : {Block{0, 512}, Block{512, 512}, Block{1024, 10}, Block{1034, 0},
                               Block{1034, 512}, Block{1546, 100}})
        layout.add(block.start, block.frames);
    EXPECT_EQ(layout.runs().size(), 4u);

    const std::pair<std::int64_t, Block> expected[] = {
        {0, {0, 512}},       {511, {0, 512}},     {512, {512, 512}},   {1023, {512, 512}},
        {1024, {1024, 10}},  {1033, {1024, 10}},  {1034, {1034, 512}}, {1545, {1034, 512}},
        {1546, {1546, 100}}, {1645, {1546, 100}},
    };
    for (const auto& [frame, block] : expected)
    {
        const Block found = layout.blockAt(frame);
        EXPECT_EQ(found.start, block.start) << "frame " << frame;
        EXPECT_EQ(found.frames, block.frames) << "frame " << frame;
    }
}
} // namespace
