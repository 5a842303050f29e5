#include "tools/render/compare/DifferenceKind.h"

#include "tools/render/midifile/Timeline.h"

#include <algorithm>
#include <cmath>

namespace
{
// A note is within 60 dB of the peak; rounding is far below it.
constexpr double kLeastNoteSize = 1e-3;
// The squared correlation from which a difference counts as a change of level: a level kept
// per block scales the sound the other render has, so the two correlate fully.
constexpr double kLevelChange = 0.9;

bool beforeTheFirstEventOfItsBlock(std::int64_t frame, const BlockRuns& blocks,
                                   const std::vector<TimedEvent>& events)
{
    const BlockSpan block = blocks.blockAt(frame);
    const auto firstAfterStart = firstEventFrom(events, block.start + 1);
    return firstAfterStart != events.end() && firstAfterStart->frame < block.start + block.frames &&
           firstAfterStart->frame > frame;
}

// The most events any block of the render carried.
std::ptrdiff_t mostEventsInABlock(const BlockRuns& blocks, const std::vector<TimedEvent>& events)
{
    std::ptrdiff_t most = 0;
    for (auto event = events.begin(); event != events.end();)
    {
        const BlockSpan block = blocks.blockAt(event->frame);
        const auto end = firstEventFrom(events, block.start + block.frames);
        most = std::max(most, end - event);
        event = end;
    }
    return most;
}

// Where, among the events its block carried, came the last event at or before `frame`; -1
// when the block carried none before it.
std::ptrdiff_t placeInItsBlock(std::int64_t frame, const BlockRuns& blocks,
                               const std::vector<TimedEvent>& events)
{
    const BlockSpan block = blocks.blockAt(frame);
    const auto first = firstEventFrom(events, block.start);
    return firstEventFrom(events, frame + 1) - first - 1;
}

// The difference begins at an event that one render got later in a block's list than any
// block of the other render carried, as when an instrument keeps a number of events per call.
bool beginsPastAnEventLimit(std::int64_t frame, const BlockRuns& first, const BlockRuns& second,
                            const std::vector<TimedEvent>& events)
{
    return placeInItsBlock(frame, first, events) >= mostEventsInABlock(second, events) ||
           placeInItsBlock(frame, second, events) >= mostEventsInABlock(first, events);
}

bool changesOnlyTheLevel(const RenderDifference& difference)
{
    const RenderDifference::Window& window = difference.window;
    const int quieter = window.energy[0] <= window.energy[1] ? 0 : 1;
    const double product = window.product[quieter];
    return product * product >= kLevelChange * window.differenceEnergy * window.energy[quieter];
}

bool looksLikeDroppedEvents(const RenderDifference& difference, const BlockRuns& first,
                            const BlockRuns& second, const std::vector<TimedEvent>& events)
{
    return difference.window.largest >= kLeastNoteSize * difference.peak &&
           !changesOnlyTheLevel(difference) &&
           beginsPastAnEventLimit(difference.firstFrame, first, second, events);
}
} // namespace

DifferenceKind kindOf(const RenderDifference& difference, const BlockRuns& first,
                      const BlockRuns& second, const std::vector<TimedEvent>& events)
{
    for (const BlockRuns* blocks : {&first, &second})
        if (beforeTheFirstEventOfItsBlock(difference.firstFrame, *blocks, events))
            return DifferenceKind::NotesMovedToBlockStarts;
    if (looksLikeDroppedEvents(difference, first, second, events))
        return DifferenceKind::DroppedEvents;
    return DifferenceKind::Other;
}

const char* kindName(DifferenceKind kind)
{
    switch (kind)
    {
    case DifferenceKind::NotesMovedToBlockStarts:
        return "notes moved to block starts";
    case DifferenceKind::DroppedEvents:
        return "dropped events";
    case DifferenceKind::Other:
        break;
    }
    return "other differences";
}
