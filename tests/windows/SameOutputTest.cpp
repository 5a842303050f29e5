// The Windows build against the Linux build: the same events through Quelbor.dll under Wine
// and through Quelbor.so give the same samples. The two C runtimes' sine and power may round
// the last bit of a double differently, so a sample may now and then lie one unit in the last
// place away; anything further is a fault.
#include "ReferenceRender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
// Floats as integers in the order of their values, so that neighbouring floats differ by one;
// +0 and -0 both map to 0.
std::int64_t orderedBits(float value)
{
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits < 0 ? std::int64_t{INT32_MIN} - bits : std::int64_t{bits};
}

std::int64_t ulpsApart(float a, float b)
{
    return std::llabs(orderedBits(a) - orderedBits(b));
}
} // namespace

TEST(WindowsOutput, MatchesTheLinuxRenderWithinOneUlp)
{
    const std::vector<float> reference = readReference(QUELBOR_REFERENCE_PATH);
    ASSERT_FALSE(reference.empty()) << "no reference render at " << QUELBOR_REFERENCE_PATH
                                    << ": the Linux build's tests write it, run them first";
    const std::vector<float> samples = renderReference(QUELBOR_MODULE_PATH);
    ASSERT_EQ(samples.size(), reference.size());

    int oneUlpApart = 0;
    int furtherApart = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const std::int64_t ulps = ulpsApart(samples[i], reference[i]);
        oneUlpApart += ulps == 1;
        furtherApart += ulps > 1;
        EXPECT_LE(ulps, 1) << "frame " << i / 2 << (i % 2 == 0 ? " left: " : " right: ")
                           << samples[i] << " against " << reference[i];
        if (furtherApart == 10)
            FAIL() << "stopped after 10 samples more than one ulp apart";
    }
    std::cout << oneUlpApart << " of " << samples.size()
              << " samples differ from the Linux render by one ulp\n";
    RecordProperty("samplesOneUlpApart", oneUlpApart);
}
