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
    RenderFailed, // a render failed, or every render was silent
};

// Renders the input file at each of options.compareBlocks, every render in a process of its own
// (SeparateRender.h), and prints on stdout one line a block size as its render ends, then a
// verdict line. What the plug-in wrote to stdout and stderr is summed up in one line on
// stderr for each render. Throws std::runtime_error, with a one-line message that begins with
// the file it concerns, when the MIDI file cannot be played or no render can be started.
ComparisonVerdict compareBlockSizes(const Invocation& invocation);

// What a comparison found: how many renders there were, failed and differed from the
// reference, and whether the reference was silent, which makes identical renders show nothing.
struct BlockSizeOutcome
{
    int renders = 0;
    int failed = 0;
    int differing = 0;
    bool silent = false;
};

// The same for `timeline` at `sizes`, the verdict line beginning with `verdictLabel`. The
// renders run side by side; the first size that renders is the reference, and those before it
// are reported as failed.
BlockSizeOutcome compareBlockSizes(const Invocation& invocation, const Timeline& timeline,
                                   const std::vector<int>& sizes, const char* verdictLabel);
