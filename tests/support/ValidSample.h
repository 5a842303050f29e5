// What every output sample of the instrument must be, whatever the host sent: finite, zero or
// normal (a subnormal costs hosts dearly on many processors), and within full scale.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

inline bool isValidSample(float sample)
{
    const int kind = std::fpclassify(sample);
    return (kind == FP_ZERO || kind == FP_NORMAL) && sample >= -1.0f && sample <= 1.0f;
}

inline std::size_t countInvalidSamples(const std::vector<float>& samples)
{
    return static_cast<std::size_t>(
        std::count_if(samples.begin(), samples.end(), [](float s) { return !isValidSample(s); }));
}
