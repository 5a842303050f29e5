// copyHostString, through which every string reaches a host buffer: it must write the text cut to
// size - 1 characters and one terminator, and not a byte more.
#include "tests/support/TableRows.h"
#include "vst/AudioEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
constexpr char kUntouched = '\xA5';
constexpr std::size_t kBufferBytes = 64;

struct CopyRow
{
    const char* name;
    std::string text;
    VstInt32 size;
    // What the buffer must start with, the terminator included; every later byte is untouched.
    std::string written;
};

const std::string kThirtyTwo(32, 'x');

const CopyRow kCopyRows[] = {
    {"EmptyText", "", 8, std::string(1, '\0')},
    {"ShortText", "abc", 8, std::string("abc\0", 4)},
    {"ExactFit", "abcdefg", 8, std::string("abcdefg\0", 8)},
    {"OneTooLong", "abcdefgh", 8, std::string("abcdefg\0", 8)},
    {"MuchTooLong", kThirtyTwo + kThirtyTwo + kThirtyTwo, 24, std::string(23, 'x') + '\0'},
    {"SizeOneHoldsOnlyTheTerminator", "abc", 1, std::string(1, '\0')},
    {"SizeZeroWritesNothing", "abc", 0, ""},
    {"NegativeSizeWritesNothing", "abc", -1, ""},
};

class CopyHostStringTable : public testing::TestWithParam<CopyRow>
{
};

TEST_P(CopyHostStringTable, WritesTheCutTextAndOneTerminatorOnly)
{
    const CopyRow& row = GetParam();
    char buffer[kBufferBytes];
    std::memset(buffer, kUntouched, sizeof buffer);

    copyHostString(buffer, row.text.c_str(), row.size);

    EXPECT_EQ(std::string(buffer, row.written.size()), row.written);
    for (std::size_t i = row.written.size(); i < kBufferBytes; ++i)
        ASSERT_EQ(buffer[i], kUntouched) << "byte " << i << " written";
}

INSTANTIATE_TEST_SUITE_P(Strings, CopyHostStringTable, testing::ValuesIn(kCopyRows), RowName());

TEST(CopyHostString, LeavesANullBufferAlone)
{
    copyHostString(nullptr, "abc", 8);
}
} // namespace
