// The blocks of a render kept as runs: a block shortened to carry at most 255 events, and the
// blocks of no frames that carry the rest of a crowded frame, are found where they were.
#include "tools/render/compare/BlockRuns.h"

#include <gtest/gtest.h>

namespace
{
TEST(BlockRuns, FindsTheBlockOfEveryFrameAcrossShortenedAndEmptyBlocks)
{
    BlockRuns blocks;
    for (const BlockSpan& block : {BlockSpan{0, 512}, BlockSpan{512, 512}, BlockSpan{1024, 10},
                                   BlockSpan{1034, 0}, BlockSpan{1034, 512}, BlockSpan{1546, 100}})
        blocks.add(block.start, block.frames);
    EXPECT_EQ(blocks.runs().size(), 4u);

    const std::pair<std::int64_t, BlockSpan> expected[] = {
        {0, {0, 512}},       {511, {0, 512}},     {512, {512, 512}},   {1023, {512, 512}},
        {1024, {1024, 10}},  {1033, {1024, 10}},  {1034, {1034, 512}}, {1545, {1034, 512}},
        {1546, {1546, 100}}, {1645, {1546, 100}},
    };
    for (const auto& [frame, block] : expected)
    {
        const BlockSpan found = blocks.blockAt(frame);
        EXPECT_EQ(found.start, block.start) << "frame " << frame;
        EXPECT_EQ(found.frames, block.frames) << "frame " << frame;
    }
}
} // namespace
