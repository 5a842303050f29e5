// Where the blocks of a render began: kept as runs of blocks of one length, since nearly every
// block of a render is as long as the one before it.
#pragma once

#include <cstdint>
#include <vector>

// One block of a render: its first frame and its length in frames.
struct BlockSpan
{
    std::int64_t start;
    std::int64_t frames;
};

struct BlockRun
{
    std::int64_t start;  // the first block's first frame
    std::int64_t frames; // the length of each block of the run
};

class BlockRuns
{
public:
    BlockRuns() = default;
    explicit BlockRuns(std::vector<BlockRun> runs) : blockRuns(std::move(runs)) {}

    // The next block, starting where the one before ended. Blocks of no frames hold no frame
    // and are not kept.
    void add(std::int64_t start, std::int64_t frames);

    // The block that holds `frame`, which must lie within the blocks added.
    BlockSpan blockAt(std::int64_t frame) const;

    const std::vector<BlockRun>& runs() const { return blockRuns; }

private:
    std::vector<BlockRun> blockRuns;
};
