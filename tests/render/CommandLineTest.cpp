// The command line's defaults that the help, the manual page and docs/block-comparison.md state.
#include "tools/render/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A render of a check that takes longer than ten minutes is taken for a hung plug-in.
TEST(CommandLine, ChecksEndARenderAfter600SecondsUnlessToldOtherwise)
{
    const char* const byDefault[] = {"quelbor-render", "--check-timing"};
    EXPECT_EQ(parseCommandLine(2, byDefault).timeoutSeconds, 600.0);
    EXPECT_NE(helpText().find("(default 600)"), std::string::npos);
    const char* const told[] = {"quelbor-render", "--check-timing", "--timeout", "5"};
    EXPECT_EQ(parseCommandLine(4, told).timeoutSeconds, 5.0);
    // --info's loading of the plug-in has the same limit.
    const char* const info[] = {"quelbor-render", "--info"};
    EXPECT_EQ(parseCommandLine(2, info).timeoutSeconds, 600.0);
}
} // namespace

namespace
{
// A WAV render lasts as long as its file: it has a time limit only when one is given.
TEST(CommandLine, AWavRenderHasTheTimeLimitItIsGivenOnly)
{
    const char* const byDefault[] = {"quelbor-render", "in.mid", "out.wav"};
    EXPECT_EQ(parseCommandLine(3, byDefault).timeoutSeconds, 0.0);
    const char* const told[] = {"quelbor-render", "--timeout", "5", "in.mid", "out.wav"};
    EXPECT_EQ(parseCommandLine(5, told).timeoutSeconds, 5.0);
}

// The checks' renders side by side: as many as the processors by default (0), else as told;
// a WAV render is one render, with nothing to run beside it.
TEST(CommandLine, JobsGoWithTheChecksOnly)
{
    const char* const byDefault[] = {"quelbor-render", "--check-timing"};
    EXPECT_EQ(parseCommandLine(2, byDefault).jobs, 0);
    const char* const told[] = {"quelbor-render", "--check-timing", "--jobs", "3"};
    EXPECT_EQ(parseCommandLine(4, told).jobs, 3);
    const char* const none[] = {"quelbor-render", "--check-timing", "--jobs", "0"};
    EXPECT_THROW(parseCommandLine(4, none), UsageError);
    const char* const render[] = {"quelbor-render", "--jobs", "2", "in.mid", "out.wav"};
    EXPECT_THROW(parseCommandLine(5, render), UsageError);
}
} // namespace
