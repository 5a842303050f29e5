// quelbor-render --compare-blocks: the same MIDI file rendered at several block sizes, each
// render compared sample by sample with the first, to show whether an instrument plays its
// events on their frames whatever the host's block size.
#pragma once

#include "tools/render/CommandLine.h"

enum class ComparisonVerdict
{
    Identical,
    Differs,
    RenderFailed,
};

// Renders options.input at each of options.compareBlocks, every render in a process of its own
// (SeparateRender.h), and prints on stdout one line a block size as its render ends, then a
// verdict line. What the plug-in wrote to stdout and stderr is summed up in one line on
// stderr for each render. Throws std::runtime_error, with a one-line message that begins with
// the file it concerns, when the MIDI file cannot be played or no render can be started.
ComparisonVerdict compareBlockSizes(const RenderOptions& options);
