// What a difference between renders at two block sizes looks like, told from where it begins
// against the blocks and the events, and from the samples just after.
#pragma once

#include "host/OfflineRender.h"
#include "tools/render/compare/BlockRuns.h"
#include "tools/render/compare/SampleComparison.h"

#include <cstdint>
#include <vector>

enum class DifferenceKind
{
    // The difference begins inside a block of one render, before the first event of that
    // block, and is large (within 60 dB of the peak): an instrument that applies a block's
    // events at its start plays them early there.
    NotesMovedToBlockStarts,
    // The difference begins at an event that one render's block carried after more events
    // than any block of the other render carried, as when an instrument keeps only so many
    // events a call; and just after, the difference is large (within 60 dB of the peak) and
    // more than a change of level: a note missing from one render.
    DroppedEvents,
    // Anything else: state kept per block, arithmetic that depends on a block's length, or
    // rounding.
    Other,
};

// `events` in time order, as rendered; `first` and `second` the blocks of the two renders.
DifferenceKind kindOf(const RenderDifference& difference, const BlockRuns& first,
                      const BlockRuns& second, const std::vector<TimedEvent>& events);

// "notes moved to block starts", "dropped events", "other differences"
const char* kindName(DifferenceKind kind);

// A size's difference from the reference: how it looks, and the frame it begins at.
struct SizeDifference
{
    DifferenceKind kind;
    std::int64_t firstFrame;
};

// The kinds of the sizes that differ, in any order, as they are named, one name for one cause:
// - a difference that begins at the same frame at every size has one cause, whatever the blocks
//   around that frame look like at each; named as any other difference when the kinds differ;
// - an event limit loses events at every size (a pile of events on one frame comes in one
//   block at each), so dropped events at some of the sizes and not at others is named as any
//   other difference.
// Otherwise notes moved to block starts stay named: the blocks show it where it begins.
std::vector<DifferenceKind> oneNamePerCause(const std::vector<SizeDifference>& differences);

// Events moved or lost: a fault of timing, not of the samples alone.
bool isTimingFault(DifferenceKind kind);
