// The .fxp, .fxb and .vstpreset readers linked in: what each field of a file becomes, and every
// file cut short, at each of its bytes, refused with a message rather than read past its end.
#include "PresetFileBytes.h"
#include "tools/render/formats/FxpFile.h"
#include "tools/render/formats/Vst3PresetFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace
{
using ::testing::ElementsAre;

// Packed with the first character in the highest byte, so the big-endian field in the file reads
// "AbCd".
constexpr std::int32_t kId = ('A' << 24) | ('b' << 16) | ('C' << 8) | 'd';
// 32 digits, the length that vstPreset's fixed offsets rely on.
const std::string kClass = "00112233445566778899aabbccddeeff";

TEST(FxpFile, ReadsAProgramOfParameters)
{
    // Both values are exact in binary, so they can be compared for equality, and -1.5 shows that
    // the reader does not clamp parameters to 0 to 1.
    const FxpFile file = readFxpFile(fxProgram(kId, {0.25f, -1.5f}));
    EXPECT_FALSE(file.bank);
    EXPECT_FALSE(file.opaque);
    EXPECT_EQ(file.pluginId, kId);
    ASSERT_EQ(file.programs.size(), 1u);
    EXPECT_EQ(file.programs[0].name, "Level");
    EXPECT_THAT(file.programs[0].parameters, ElementsAre(0.25f, -1.5f));
}

TEST(FxpFile, ReadsABankOfProgramsAndItsCurrentOne)
{
    const FxpFile file =
        readFxpFile(fxBank(kId, {fxProgram(kId, {0.5f}), fxProgram(kId, {0.75f})}, 1));
    EXPECT_TRUE(file.bank);
    EXPECT_FALSE(file.opaque);
    ASSERT_EQ(file.programs.size(), 2u);
    EXPECT_THAT(file.programs[1].parameters, ElementsAre(0.75f));
    EXPECT_EQ(file.currentProgram, 1);
}

TEST(FxpFile, ReadsTheChunksOfAProgramAndABank)
{
    const Bytes chunk{1, 2, 3, 4, 5};
    // The two files differ in their headers and in where the chunk starts, yet must give the same
    // chunk and ID.
    for (const Bytes& bytes : {fxProgram(kId, {}, chunk), fxBank(kId, {}, 0, chunk)})
    {
        const FxpFile file = readFxpFile(bytes);
        EXPECT_TRUE(file.opaque);
        EXPECT_EQ(file.chunk, chunk);
        EXPECT_EQ(file.pluginId, kId);
    }
}

TEST(FxpFile, TakesACurrentProgramOutsideTheBankAsTheFirst)
{
    // With one program the only valid index is 0. Both 7 and -1 are replaced by it, and the file
    // is still read rather than refused.
    EXPECT_EQ(readFxpFile(fxBank(kId, {fxProgram(kId, {0.5f})}, 7)).currentProgram, 0);
    EXPECT_EQ(readFxpFile(fxBank(kId, {fxProgram(kId, {0.5f})}, -1)).currentProgram, 0);
}

TEST(FxpFile, RefusesAProgramOfAnotherPluginInABank)
{
    // The bank's own ID is kId and only the program inside differs, so the reader has to compare
    // the two.
    EXPECT_THROW(readFxpFile(fxBank(kId, {fxProgram(kId + 1, {0.5f})}, 0)), std::runtime_error);
}

TEST(FxpFile, RefusesNegativeCounts)
{
    Bytes program = fxProgram(kId, {0.5f});
    const Bytes negative = bigEndianInt(-1);
    // Byte 24 is the parameter count, after six fields of four bytes. Overwriting it in place
    // keeps the file's length, so the negative count is the only fault.
    std::copy(negative.begin(), negative.end(), program.begin() + 24);
    EXPECT_THROW(readFxpFile(program), std::runtime_error);
    Bytes chunk = fxProgram(kId, {}, {1, 2});
    // Byte 56 is the chunk's length, after the 28 bytes of fields and the 28 of the name.
    std::copy(negative.begin(), negative.end(), chunk.begin() + 56);
    EXPECT_THROW(readFxpFile(chunk), std::runtime_error);
}

TEST(Vst3PresetFile, ReadsTheClassAndBothStates)
{
    const Vst3PresetFile file = readVst3PresetFile(vstPreset(kClass, {1, 2, 3}, 0, {4, 5}));
    EXPECT_EQ(file.classId, kClass);
    EXPECT_THAT(file.componentState, ElementsAre(1, 2, 3));
    EXPECT_TRUE(file.hasControllerState);
    EXPECT_THAT(file.controllerState, ElementsAre(4, 5));
}

TEST(Vst3PresetFile, RefusesAClassIdThatIsNotHexadecimal)
{
    // The ID keeps its 32 characters and ends in "gg", so its digits are at fault and not its
    // length or the offsets after it.
    EXPECT_THROW(readVst3PresetFile(vstPreset("0011223344556677889900aabbccddgg", {1})),
                 std::runtime_error);
}

// Every prefix of a good file is refused: each field is checked against the end before it is
// read, which the sanitizer build would see otherwise.
TEST(PresetFiles, RefuseEveryFileCutShort)
{
    // Wrapping the readers drops their different result types, so one table can hold files of both
    // kinds.
    const std::function<void(const Bytes&)> fxp = [](const Bytes& bytes) { readFxpFile(bytes); };
    const std::function<void(const Bytes&)> vst3 = [](const Bytes& bytes)
    { readVst3PresetFile(bytes); };
    const struct
    {
        const char* name;
        Bytes bytes;
        std::function<void(const Bytes&)> read;
    } files[] = {
        {"program of parameters", fxProgram(kId, {0.5f, 0.25f}), fxp},
        {"program chunk", fxProgram(kId, {}, {9, 8, 7}), fxp},
        {"bank of programs", fxBank(kId, {fxProgram(kId, {0.5f}), fxProgram(kId, {0.1f})}, 1), fxp},
        {"bank chunk", fxBank(kId, {}, 0, {9, 8, 7}), fxp},
        {"vstpreset", vstPreset(kClass, {1, 2, 3}, 0, {4, 5}), vst3},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        // The whole file has to be read first: if it were refused itself, the refusals of its
        // prefixes would prove nothing.
        EXPECT_NO_THROW(file.read(file.bytes));
        // Runs from the empty file to the one short of its last byte. The trace names the file and
        // the streamed size the cut, and an exception other than std::runtime_error fails too.
        for (std::size_t size = 0; size < file.bytes.size(); ++size)
            EXPECT_THROW(file.read(cutAfter(file.bytes, size)), std::runtime_error) << size;
    }
}
} // namespace
