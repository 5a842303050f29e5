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
}
} // namespace
