/*
 * Measures how far two renders lie apart in one pass, keeping the count, the first place and the
 * largest gaps. Bits decide whether a sample counts as apart; orderedBits() then turns the pair
 * into integers whose distance is the gap in ulps.
 */
#include "SampleDifference.h"

#include "tests/support/SameBits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Floats as integers in the order of their values, so that neighbouring floats differ by one;
// +0 and -0 both map to 0.
std::int64_t orderedBits(float value)
{
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Negative floats count down from zero: -0 is INT32_MIN and gives 0, the next float below
    // gives -1. Distances across zero can exceed 32 bits, hence the 64-bit result.
    return bits < 0 ? std::int64_t{INT32_MIN} - bits : std::int64_t{bits};
}
} // namespace

SampleDifference sampleDifference(const std::vector<float>& samples,
                                  const std::vector<float>& reference)
{
    SampleDifference difference;
    difference.samples = static_cast<std::int64_t>(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        if (floatBits(samples[i]) == floatBits(reference[i]))
            continue;
        if (difference.samplesApart++ == 0)
            difference.firstApart = static_cast<std::int64_t>(i);
        const std::int64_t ulps = std::llabs(orderedBits(samples[i]) - orderedBits(reference[i]));
        difference.largestUlps = std::max(difference.largestUlps, ulps);
        difference.largestAbsolute =
            std::max(difference.largestAbsolute,
                     std::abs(static_cast<double>(samples[i]) - static_cast<double>(reference[i])));
    }
    return difference;
}
