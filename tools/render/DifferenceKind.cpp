/*
 * Guesses why two renders at different block sizes differ, from where the difference starts and
 * what the signals around it look like. kindOf first asks whether the difference begins ahead of
 * an event inside a block, then whether one render has a sound the other lacks. The events must be
 * sorted by frame, as they are searched by bisection.
 */
#include "tools/render/DifferenceKind.h"

#include <algorithm>
#include <cmath>

namespace
{
// A note is within 60 dB of the peak; rounding is far below it.
constexpr double kLeastNoteSize = 1e-3;
// The squared correlation below which two signals count as unrelated: sounds of different
// pitches correlate weakly over a tenth of a second, a level change correlates fully.
constexpr double kMostUnrelated = 0.25;

// With a block of frames 512 to 1023 and its first later event at 600, a difference at 520 counts
// but one at 600 does not. Events exactly on the block start are skipped.
bool beforeTheFirstEventOfItsBlock(std::int64_t frame, const BlockLayout& layout,
                                   const std::vector<TimedEvent>& events)
{
    const Block block = layout.blockAt(frame);
    const auto firstAfterStart = std::upper_bound(events.begin(), events.end(), block.start,
                                                  [](std::int64_t start, const TimedEvent& event)
                                                  { return start < event.frame; });
    return firstAfterStart != events.end() && firstAfterStart->frame < block.start + block.frames &&
           firstAfterStart->frame > frame;
}

bool oneHoldsWhatTheOtherLacks(const RenderDifference& difference)
{
    const RenderDifference::Window& window = difference.window;
    if (window.largest < kLeastNoteSize * difference.peak)
        return false;
    const int quieter = window.energy[0] <= window.energy[1] ? 0 : 1;
    if (window.energy[quieter] == 0.0)
        return true;
    const double product = window.product[quieter];
    // The squared correlation is multiplied out, avoiding a division. With energies 4 and 1 the
    // limit is 0.25 * 4 * 1 = 1: a product of 0.9 gives 0.81 and counts as unrelated, 2 gives 4
    // and does not.
    return product * product <= kMostUnrelated * window.differenceEnergy * window.energy[quieter];
}
} // namespace

DifferenceKind kindOf(const RenderDifference& difference, const BlockLayout& first,
                      const BlockLayout& second, const std::vector<TimedEvent>& events)
{
    // Either layout is enough.
    for (const BlockLayout* layout : {&first, &second})
        if (beforeTheFirstEventOfItsBlock(difference.firstFrame, *layout, events))
            return DifferenceKind::NotesMovedToBlockStarts;
    if (oneHoldsWhatTheOtherLacks(difference))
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
