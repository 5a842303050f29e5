/*
 * Stores a new run only where the block length changes, and finds the block around a frame by
 * binary search over the run starts.
 */
#include "tools/render/compare/BlockRuns.h"

#include <algorithm>

void BlockRuns::add(std::int64_t start, std::int64_t frames)
{
    if (frames > 0 && (blockRuns.empty() || blockRuns.back().frames != frames))
        blockRuns.push_back(BlockRun{start, frames});
}

BlockSpan BlockRuns::blockAt(std::int64_t frame) const
{
    const auto after = std::upper_bound(blockRuns.begin(), blockRuns.end(), frame,
                                        [](std::int64_t wanted, const BlockRun& run)
                                        { return wanted < run.start; });
    const BlockRun& run = *(after - 1);
    // Integer division rounds down to a block start: in a run of 64-frame blocks from 100, frame
    // 300 gives 100 + 200 / 64 * 64 = 292.
    const std::int64_t start = run.start + (frame - run.start) / run.frames * run.frames;
    const std::int64_t runEnd = after == blockRuns.end() ? start + run.frames : after->start;
    return BlockSpan{start, std::min(run.frames, runEnd - start)};
}
