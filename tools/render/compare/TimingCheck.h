// quelbor-render --check-timing: does an instrument play each note on its frame? Two checks,
// one verdict. The onset probe renders single notes, each alone after silence, sent at every
// offset of a 64-frame block and at offsets across a 512-frame block, and finds where each
// one's sound starts: the first frame at which
// its render differs from the render without it, so that a noise floor or a free-running
// oscillator does not count as sound. That sees what no comparison of block sizes can: an
// instrument late the same way at every block size (a fixed internal grid, an undeclared
// delay). Then the block-size comparison (BlockComparison.h) renders the MIDI file, or a
// built-in dense file, at several block sizes, which sees what a probe of single notes cannot:
// events lost or misplaced when many come in one block.
#pragma once

#include "tools/render/Invocation.h"

enum class TimingVerdict
{
    OnTime,        // every note on its frame, or late by the delay the plug-in declares; every
                   // block size the same
    SamplesDiffer, // every note on its frame and no event moved or lost, but the samples
                   // depend on the block size
    NotOnTime,     // a fault of timing: notes off their frame, on a grid, moved to block
                   // starts, or events lost
    NotKnown,      // timing could not be measured: a render failed, no sound, or output that
                   // differs from one render of the same events to the next
};

// Prints the report on stdout: the onsets' line, the comparison's lines, then a verdict line.
// Throws std::runtime_error, with a one-line message that begins with the file it concerns,
// when the MIDI file cannot be played or no render can be started.
TimingVerdict checkTiming(const Invocation& invocation);
