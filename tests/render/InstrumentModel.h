// What Quelbor must output for notes at known frames: the voices' samples and mix of
// ExpectedSine.h, with the notes given to voices as the instrument's rule says. The oracle that
// pins where notes start and stop.
#pragma once

#include <cstdint>
#include <vector>

struct NoteChange
{
    std::int64_t frame;
    int note;
    bool on; // a note-on (velocity > 0), else a note-off
};

// A fresh instance at 44.1 kHz given `changes` (in the order they are applied; each takes
// effect from its frame on), rendered for `frames` frames: one channel, which both outputs
// carry. The lowest free voice takes a note-on; a note-off frees the lowest voice sounding the
// note and restarts its frame counter.
std::vector<float> expectedOutput(const std::vector<NoteChange>& changes, std::int64_t frames);

// The frames from the first sample that is not 0.0 to the last, as [first, end); {0, 0} for
// silence.
std::pair<std::int64_t, std::int64_t> soundingSpan(const std::vector<float>& samples);
