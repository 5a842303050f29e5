// Bit-for-bit comparison of audio, for output whose exact bits are part of the contract. Unlike
// ==, it tells +0.0 from -0.0 and sees a NaN as equal only to the same NaN.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline std::uint32_t floatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// `expected.size()` frames of `actual` from frame `from` on hold exactly `expected`.
inline ::testing::AssertionResult sameBitsAt(const std::vector<float>& actual, std::size_t from,
                                             const std::vector<float>& expected)
{
    if (from + expected.size() > actual.size())
        return ::testing::AssertionFailure()
               << "frames " << from << " to " << from + expected.size() << " asked of "
               << actual.size();
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        if (floatBits(actual[from + i]) != floatBits(expected[i]))
            return ::testing::AssertionFailure()
                   << "frame " << from + i << " is " << std::hexfloat << actual[from + i]
                   << " instead of " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameBits(const std::vector<float>& actual,
                                           const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.size() << " frames instead of " << expected.size();
    return sameBitsAt(actual, 0, expected);
}
