// The native side of the comparison: renders each reference through Quelbor.so and leaves it in
// the build folder, where the cross builds' tests read it.
#include "ReferenceRenders.h"

#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

class ReferenceRenderTable : public ::testing::TestWithParam<ReferenceRender>
{
};

TEST_P(ReferenceRenderTable, IsWrittenForTheCrossBuilds)
{
    const ReferenceRender& render = GetParam();
    const RenderResult result = renderThroughModule(QUELBOR_MODULE_PATH, render);
    // A silent render, or one whose outputs part, would make the comparison meaningless.
    const auto loudest =
        std::max_element(result.left.begin(), result.left.end(),
                         [](float a, float b) { return std::abs(a) < std::abs(b); });
    ASSERT_NE(loudest, result.left.end());
    EXPECT_GT(std::abs(*loudest), 0.1f);
    ASSERT_TRUE(sameBits(result.right, result.left));
    const std::string path = referencePath(QUELBOR_REFERENCE_FOLDER, render);
    ASSERT_TRUE(writeSamples(path, result.left)) << path;
}

INSTANTIATE_TEST_SUITE_P(References, ReferenceRenderTable, ::testing::ValuesIn(referenceRenders()),
                         RowName());
