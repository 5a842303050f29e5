// The Linux side of the Windows comparison: renders the reference through Quelbor.so and
// leaves it in the build folder for the Windows build's tests.
#include "ReferenceRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(ReferenceRender, IsWrittenForTheWindowsBuild)
{
    const std::vector<float> samples = renderReference(QUELBOR_MODULE_PATH);
    // A render that is silent, or whose channels part, would make the comparison meaningless.
    const auto loudest = std::max_element(
        samples.begin(), samples.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    ASSERT_NE(loudest, samples.end());
    EXPECT_GT(std::abs(*loudest), 0.1f);
    for (std::size_t i = 0; i < samples.size(); i += 2)
        ASSERT_EQ(samples[i], samples[i + 1]) << "frame " << i / 2;
    ASSERT_TRUE(writeReference(QUELBOR_REFERENCE_PATH, samples)) << QUELBOR_REFERENCE_PATH;
}
