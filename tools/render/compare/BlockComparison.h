// quelbor-render --compare-blocks: the same MIDI file rendered at several block sizes, each
// render compared sample by sample with the first, to show whether an instrument plays its
// events on their frames whatever the host's block size.
#pragma once

#include "tools/render/Invocation.h"
#include "tools/render/midifile/Timeline.h"

#include <vector>

enum class ComparisonVerdict
{
    Identical,
    Differs,
    // Not measured: a render failed, the reference is no sound (below -120 dBFS), or the
    // first size rendered twice gave two different renders.
    RenderFailed,
};

// Renders the input file at each of options.compareBlocks, every render in a process of its own
// (SeparateRender.h), and prints on stdout one line a block size as its render ends, then a
// verdict line. What the plug-in wrote to stdout and stderr is summed up in one line on
// stderr for each render. Throws std::runtime_error, with a one-line message that begins with
// the file it concerns, when the MIDI file cannot be played or no render can be started.
ComparisonVerdict compareBlockSizes(const Invocation& invocation);

// What a comparison found.
struct BlockSizeOutcome
{
    int renders = 0;              // the sizes asked for
    std::vector<int> failedSizes; // those whose render failed, in the order asked
    int differing = 0;            // sizes that differ from the reference
    // The reference stays below the silence floor (Levels.h): identical renders show nothing.
    bool noSound = false;
    // The first size, rendered a second time, differed from itself.
    bool notReproducible = false;
    // A size differs in a way that moves or loses events (DifferenceKind.h).
    bool timingFault = false;
    double largestDifference = 0.0; // of any sample at any size, full scale 1; may be infinite
    double peak = 0.0;              // the reference's
};

// The same for `timeline` at `sizes`, the verdict line beginning with `verdictLabel`. The
// renders run side by side, the first size twice, so that output that changes from one render
// to the next is found before it is taken for the block size's doing; the first size that
// renders is the reference, and those before it are reported as failed.
BlockSizeOutcome compareBlockSizes(const Invocation& invocation, const Timeline& timeline,
                                   const std::vector<int>& sizes, const char* verdictLabel);
