// Two renders compared sample by sample: what counts as the same sample, and where and by how
// much two renders differ, fed in pieces as the tool reads them.
#include "tools/render/compare/SampleComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Two channels, interleaved: frames of {left, right}.
RenderDifference compared(const std::vector<float>& first, const std::vector<float>& second,
                          std::int64_t piece)
{
    SampleComparison comparison(2, 4);
    for (std::size_t done = 0; done < first.size(); done += static_cast<std::size_t>(piece) * 2)
    {
        const std::size_t frames =
            std::min(static_cast<std::size_t>(piece), (first.size() - done) / 2);
        comparison.add(first.data() + done, second.data() + done,
                       static_cast<std::int64_t>(frames));
    }
    return comparison.difference();
}

TEST(SampleComparison, TakesZerosOfEitherSignAndNaNsInBothAsTheSame)
{
    const std::vector<float> first{0.0f, kNaN, 0.5f, -0.25f};
    const std::vector<float> second{-0.0f, kNaN, 0.5f, -0.25f};
    const RenderDifference difference = compared(first, second, 1);
    EXPECT_TRUE(difference.identical());
    EXPECT_EQ(difference.samples, 0);
    EXPECT_EQ(difference.peak, 0.5);
}

TEST(SampleComparison, FindsTheFirstDifferingFrameWhateverThePieces)
{
    // Frames 0 to 5; the right channel of frame 2 differs first, then both of frame 4.
    const std::vector<float> first{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f,
                                   0.7f, 0.8f, 0.9f, 1.0f, 0.0f, 0.0f};
    std::vector<float> second = first;
    second[5] = 0.35f;
    second[8] = -0.9f;
    second[9] = 0.75f;
    for (const std::int64_t piece : {1, 2, 4, 6})
    {
        const RenderDifference difference = compared(first, second, piece);
        EXPECT_EQ(difference.firstFrame, 2) << "pieces of " << piece;
        EXPECT_EQ(difference.samples, 3) << "pieces of " << piece;
        EXPECT_NEAR(difference.largest, 1.8, 1e-6) << "pieces of " << piece;
        EXPECT_NEAR(difference.peak, 1.0, 1e-6) << "pieces of " << piece;
    }
}

TEST(SampleComparison, CallsANaNOrInfinityInOneRenderOnlyAnInfiniteDifference)
{
    for (const float odd : {kNaN, kInfinity})
    {
        const RenderDifference difference = compared({0.5f, 0.5f}, {0.5f, odd}, 1);
        EXPECT_EQ(difference.firstFrame, 0);
        EXPECT_EQ(difference.samples, 1);
        EXPECT_TRUE(std::isinf(difference.largest));
        EXPECT_EQ(difference.peak, 0.5);
    }
}
} // namespace
