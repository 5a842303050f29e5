// What a recording of Quelbor made in a host says about the host, against the exact render of
// the same MIDI file at the recording's rate. Sound comes in runs (frames that are not silent,
// between silences); the check finds each run of the exact render in the recording, by where it
// lies and by its notes' pitches, and compares where each starts and stops. A voice's phase
// depends on how long the host ran the instrument before the piece, so each run is fitted with
// sines of its notes' pitches at free phases and amplitudes, which tells a note that is there
// from one that is not, and the level; once every voice has been released, a note alone is
// compared with the exact render sample by sample, which tells Quelbor from another instrument.
#pragma once

#include "tools/render/hostcheck/ExpectedNotes.h"
#include "tools/render/hostcheck/Recording.h"

#include <cstdint>
#include <string>
#include <vector>

enum class HostVerdict
{
    OnTime,     // every note on its frame once the piece's start is found
    Differs,    // notes moved, missing or extra
    CannotCheck // unreadable, silent, resampled, cut, noisy, or not Quelbor playing the file
};

struct HostFindings
{
    HostVerdict verdict = HostVerdict::CannotCheck;
    // A line each, in the order printed: "start: ...", "onsets: ...", ... then "verdict: ...".
    std::vector<std::string> lines;
    // The frame of the recording where the piece starts, as the start line gives it.
    std::int64_t start = 0;
};

struct HostCheckInput
{
    const Recording* recording;
    const std::vector<float>* exact; // the exact render, one channel, at the recording's rate
    const std::vector<ExpectedNote>* notes;
    // The file's one tempo in quarter notes a minute; 0 when it changes tempo.
    double fileTempo;
};

HostFindings checkRecording(const HostCheckInput& input);
