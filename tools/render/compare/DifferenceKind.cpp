#include "tools/render/compare/DifferenceKind.h"

#include "tools/render/midifile/Timeline.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// The most events any block of the render carried among those of [start, end): a frame crowded
// with events elsewhere in the file says nothing of an event limit here.
std::ptrdiff_t mostEventsInABlock(const BlockRuns& blocks, const std::vector<TimedEvent>& events,
                                  std::int64_t start, std::int64_t end)
{
    std::ptrdiff_t most = 0;
    for (auto event = firstEventFrom(events, start); event != events.end() && event->frame < end;)
    {
        const BlockSpan block = blocks.blockAt(event->frame);
        const auto next = firstEventFrom(events, block.start + block.frames);
        most = std::max(most, next - event);
        event = next;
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

// The difference begins at an event that one render got later in a block's list than any block
// of the other render carried over the same frames, as when an instrument keeps a number of
// events per call.
bool beginsPastAnEventLimit(std::int64_t frame, const BlockRuns& first, const BlockRuns& second,
                            const std::vector<TimedEvent>& events)
{
    for (const auto& [later, other] : {std::pair{&first, &second}, std::pair{&second, &first}})
    {
        const BlockSpan block = later->blockAt(frame);
        const std::ptrdiff_t place = placeInItsBlock(frame, *later, events);
        if (place > 0 &&
            place >= mostEventsInABlock(*other, events, block.start, block.start + block.frames))
            return true;
    }
    return false;
}

bool changesOnlyTheLevel(const RenderDifference& difference)
{
    const RenderDifference::Window& window = difference.window;
    const int quieter = window.energy[0] <= window.energy[1] ? 0 : 1;
    const double product = window.product[quieter];
    return product * product >= kLevelChange * window.differenceEnergy * window.energy[quieter];
}

// A note moved or lost is heard: a difference far below the peak is rounding or state, whatever
// the events around it.
bool noteSized(const RenderDifference& difference)
{
    return difference.window.largest >= kLeastNoteSize * difference.peak;
}

bool looksLikeDroppedEvents(const RenderDifference& difference, const BlockRuns& first,
                            const BlockRuns& second, const std::vector<TimedEvent>& events)
{
    return noteSized(difference) && !changesOnlyTheLevel(difference) &&
           beginsPastAnEventLimit(difference.firstFrame, first, second, events);
}
} // namespace

DifferenceKind kindOf(const RenderDifference& difference, const BlockRuns& first,
                      const BlockRuns& second, const std::vector<TimedEvent>& events)
{
    for (const BlockRuns* layout : {&first, &second})
        if (noteSized(difference) &&
            beforeTheFirstEventOfItsBlock(difference.firstFrame, *layout, events))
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

std::vector<DifferenceKind> oneNamePerCause(const std::vector<SizeDifference>& differences)
{
    std::vector<DifferenceKind> kinds;
    for (const SizeDifference& difference : differences)
        kinds.push_back(difference.kind);
    const auto is = [](DifferenceKind kind)
    { return [kind](DifferenceKind other) { return other == kind; }; };
    const bool oneKind = kinds.empty() || std::all_of(kinds.begin(), kinds.end(), is(kinds[0]));
    const bool oneFrame =
        std::all_of(differences.begin(), differences.end(),
                    [&](const SizeDifference& difference)
                    { return difference.firstFrame == differences.front().firstFrame; });
    if (!oneKind && oneFrame)
        return std::vector<DifferenceKind>(kinds.size(), DifferenceKind::Other);
    if (std::all_of(kinds.begin(), kinds.end(), is(DifferenceKind::DroppedEvents)))
        return kinds;
    std::replace_if(kinds.begin(), kinds.end(), is(DifferenceKind::DroppedEvents),
                    DifferenceKind::Other);
    return kinds;
}

bool isTimingFault(DifferenceKind kind)
{
    return kind != DifferenceKind::Other;
}
