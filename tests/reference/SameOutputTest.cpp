// A module against the native build's renders: the same events through Quelbor.dll under Wine,
// through Quelbor.so for ARM64 under qemu, or through the native Quelbor.so with the C library's
// maths chosen for another processor, give the same samples as the native build's own run.
// Each comparison leaves one line of figures in the build's same-output folder.
#include "ReferenceRenders.h"
#include "SampleDifference.h"

#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
std::string describe(const ReferenceRender& render, const SampleDifference& difference)
{
    std::ostringstream line;
    line << render.name << ": " << difference.samplesApart << " of " << difference.samples
         << " samples differ from the native Linux render";
    if (difference.samplesApart == 0)
        return line.str();
    line << ", by at most " << difference.largestUlps << " ulp";
    // Samples apart by their bits alone are a +0 against a -0.
    if (difference.largestAbsolute > 0)
        line << " (" << difference.largestAbsolute << ", "
             << std::lround(20 * std::log10(difference.largestAbsolute)) << " dB of full scale)";
    line << ", the first at frame " << difference.firstApart;
    return line.str();
}

void expectWithinAllowance(const ReferenceRender& render, const SampleDifference& difference)
{
#if QUELBOR_SAME_C_LIBRARY
    // The native build's C library, compiled for another processor: its sine and power give
    // the same bits.
    (void)render;
    EXPECT_EQ(difference.samplesApart, 0);
#else
    // 10^-6 of full scale, -120 dB: far below hearing.
    constexpr double kInaudible = 1e-6;
    // Another C library's sine and power. Over a second they may round a last bit differently;
    // over tens of seconds their argument reduction drifts, by far less than can be heard.
    if (render.heldNote)
        EXPECT_LE(difference.largestAbsolute, kInaudible);
    else
        EXPECT_LE(difference.largestUlps, 1);
#endif
}
} // namespace

class SameOutputTable : public ::testing::TestWithParam<ReferenceRender>
{
};

TEST_P(SameOutputTable, AsTheNativeBuild)
{
    const ReferenceRender& render = GetParam();
    const std::string path = referencePath(QUELBOR_REFERENCE_FOLDER, render);
    const std::vector<float> reference = readSamples(path);
    ASSERT_FALSE(reference.empty())
        << "no reference render at " << path << ": a native build's tests write it; configure "
        << "this build with -DQUELBOR_REFERENCE_RENDERS=<native build>/reference-renders";
    const RenderResult result = renderThroughModule(QUELBOR_MODULE_PATH, render);
    ASSERT_EQ(result.left.size(), reference.size());
    ASSERT_TRUE(sameBits(result.right, result.left));

    const SampleDifference difference = sampleDifference(result.left, reference);
    const std::string figures = describe(render, difference);
    const std::string figuresPath =
        std::string(QUELBOR_SAME_OUTPUT_FOLDER) + "/" + render.name + ".txt";
    std::ofstream figuresFile(std::filesystem::u8path(figuresPath));
    figuresFile << figures << "\n";
    EXPECT_TRUE(figuresFile) << "cannot write " << figuresPath;
    std::cout << figures << "\n";
    expectWithinAllowance(render, difference);
}

INSTANTIATE_TEST_SUITE_P(References, SameOutputTable, ::testing::ValuesIn(referenceRenders()),
                         RowName());
