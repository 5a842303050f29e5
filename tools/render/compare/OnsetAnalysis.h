// What the onsets of the timing probe's notes say about an instrument: each note was sent alone
// at a known frame, and its onset is the first frame at which the render with it differs from
// the render without it. The pattern of lateness over notes sent at many offsets of a block
// tells an instrument that plays each note on its frame from one that is late by a fixed delay,
// one that starts notes only on a grid of frames, one that moves them to the start of their
// block, and one that is off in no plain way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProbeOnset
{
    std::int64_t sent;  // the frame the note-on was sent at
    std::int64_t heard; // the first frame that differs, or kNotHeard
    static constexpr std::int64_t kNotHeard = -1;
};

enum class OnsetPattern
{
    OnTheirFrames,
    // Every note late by the same number of frames; on time once compensated if the plug-in
    // declares that delay, which hosts make up for.
    ConstantDelay,
    // Every note starts on one residue modulo `grid` frames (the phase), late by 0 to `grid`
    // frames: an instrument that renders in chunks of its own and starts notes at a chunk's
    // start, the next one's when the note comes on it or after it.
    Grid,
    // Notes sent within the first `reach` frames of a block start at the block's first frame,
    // early; the others on their frame.
    BlockStarts,
    // Some notes off their frame (or unheard) in no plain pattern.
    Scattered,
    // No note made the output differ.
    Silent,
};

struct OnsetSummary
{
    OnsetPattern pattern = OnsetPattern::Silent;
    std::int64_t delay = 0;     // ConstantDelay: frames late
    std::int64_t grid = 0;      // Grid: its step, in frames
    std::int64_t phase = 0;     // Grid: the residue every onset falls on, 0 to grid - 1
    std::int64_t leastLate = 0; // Grid: the range of lateness, in frames
    std::int64_t mostLate = 0;  //
    std::int64_t blockSize = 0; // the probe's block size
    std::int64_t reach = 0;     // BlockStarts: notes sent before this offset of a block move
    std::int64_t firstKept = 0; // BlockStarts: the first offset after 0 kept on its frame
    bool wholeBlocks = false;   // BlockStarts: every note sent after a block's start moved
    int offFrame = 0;           // notes not heard on their frame (after a declared delay)
    int unheard = 0;            // notes never heard
    ProbeOnset worst{0, 0};     // the note furthest from its frame (an unheard one first)
    std::int64_t declared = 0;  // the plug-in's initial delay in frames
    bool declaredDelay = false; // ConstantDelay: the delay is the declared one

    // On time: every note on its frame, or late by exactly the delay the plug-in declares.
    bool onTime() const;
};

// `onsets` in any order, at least one, rendered in blocks of `blockSize` frames from frame 0.
// `declaredDelay` is the plug-in's initial delay in frames.
OnsetSummary summariseOnsets(const std::vector<ProbeOnset>& onsets, std::int64_t declaredDelay,
                             std::int64_t blockSize);

// One line for the report, e.g. "every note starts on its frame (64 notes)" or "notes start
// only on a grid of 32 frames (frames 32k), late by 1 to 32 frames (64 notes)".
std::string describeOnsets(const OnsetSummary& summary, int notes);
