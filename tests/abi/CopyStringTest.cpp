// The two ways a string reaches a host:
// - copyHostString, into a VST 2.4 or CLAP buffer: the text cut to size - 1 characters and one
//   terminator, and not a byte more;
// - copyText, into a VST3 record's fixed field: the text cut to fit, the rest zeroed, each byte
//   widened without its sign.
#include "abi/CopyString.h"
#include "tests/support/TableRows.h"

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
    std::int32_t size;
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

struct FieldRow
{
    const char* name;
    const char* text;
    std::u16string field; // all four characters of the field
};

const FieldRow kFieldRows[] = {
    {"EmptyTextZeroesTheField", "", std::u16string(4, u'\0')},
    {"ShortTextIsZeroPadded", "ab", std::u16string(u"ab\0\0", 4)},
    {"LongTextIsCutAndTerminated", "abcdef", std::u16string(u"abc\0", 4)},
    {"HighBytesAreWidenedWithoutSign", "\xE9", std::u16string(u"\u00E9\0\0\0", 4)},
};

class CopyTextTable : public testing::TestWithParam<FieldRow>
{
};

TEST_P(CopyTextTable, FillsTheWholeField)
{
    const FieldRow& row = GetParam();
    char16_t field[4] = {u'?', u'?', u'?', u'?'};

    copyText(field, row.text);

    EXPECT_EQ(std::u16string(field, 4), row.field);
}

INSTANTIATE_TEST_SUITE_P(Fields, CopyTextTable, testing::ValuesIn(kFieldRows), RowName());
} // namespace
