/*
 * Walks a render from frame 0 to its end in equal steps, gives a callback each block with its
 * slice of the event list, then hands the filled channels to the sink.
 */
#include "tools/render/formats/FixedBlocks.h"

#include <algorithm>

RenderStats playFixedBlocks(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                            int blockSize, const std::vector<const float*>& channels,
                            const BlockSink& sink,
                            const std::function<void(std::int64_t)>& progress,
                            const std::function<std::int64_t(const FixedBlock&)>& renderBlock)
{
    RenderStats stats;
    const TimedEvent* next = events.data();
    const TimedEvent* const last = events.data() + events.size();
    for (std::int64_t start = 0; start < totalFrames; start += blockSize)
    {
        const std::int64_t end = std::min<std::int64_t>(start + blockSize, totalFrames);
        // The search resumes where the last block stopped. With blocks of 512, an event at frame
        // 512 is not below the first end, so it opens the second block at offset 0.
        const TimedEvent* const endEvent =
            std::find_if(next, last, [end](const TimedEvent& event) { return event.frame >= end; });
        const auto frames = static_cast<std::uint32_t>(end - start);
        stats.eventsSent += renderBlock(FixedBlock{start, frames, next, endEvent});
        next = endEvent;
        sink(RenderedBlock{start, static_cast<VstInt32>(frames), channels.data(),
                           static_cast<int>(channels.size())});
        ++stats.blocks;
        if (progress)
            progress(end);
    }
    return stats;
}
