// The block loop of the players that drive a plug-in themselves (LV2, CLAP, VST3): blocks of one
// size from the first frame to the last, each handed the events whose frames it holds.
#pragma once

#include "host/OfflineRender.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// One block of a render: frames [start, start + frames), and the events [firstEvent, endEvent)
// whose frames fall in it, in time order.
struct FixedBlock
{
    std::int64_t start;
    std::uint32_t frames;
    const TimedEvent* firstEvent;
    const TimedEvent* endEvent;

    // The frame of one of the block's events, counted from the block's first; an event before
    // the render's first frame is taken at it.
    std::uint32_t offsetOf(const TimedEvent& event) const
    {
        return static_cast<std::uint32_t>(std::max<std::int64_t>(event.frame - start, 0));
    }
};

// Renders `totalFrames` frames in blocks of `blockSize` (the last one shorter). `renderBlock`
// sends a block's events to the plug-in, runs it into `channels` and returns how many events it
// sent; then the block goes to `sink`, and the frames done so far to `progress`, if there is one.
// `events` must be in time order.
RenderStats playFixedBlocks(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                            int blockSize, const std::vector<const float*>& channels,
                            const BlockSink& sink,
                            const std::function<void(std::int64_t)>& progress,
                            const std::function<std::int64_t(const FixedBlock&)>& renderBlock);
