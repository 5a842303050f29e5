// How far one render lies from another, sample by sample, in units in the last place of a float.
// Not the renderer's SampleComparison: that one compares values (+0 and -0 alike) for its users'
// block-size checks and lives in the tools, which the cross builds leave out; this one counts
// differing bits and units in the last place, which the cross builds' promises are made in.
#pragma once

#include <cstdint>
#include <vector>

struct SampleDifference
{
    std::int64_t samples = 0;      // compared
    std::int64_t samplesApart = 0; // whose bits differ
    std::int64_t largestUlps = 0;
    double largestAbsolute = 0.0;
    std::int64_t firstApart = -1; // index of the first sample apart, -1 when none is
};

// `samples` and `reference` must be of one length.
SampleDifference sampleDifference(const std::vector<float>& samples,
                                  const std::vector<float>& reference);
