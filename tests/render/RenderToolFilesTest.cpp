// quelbor-render and the files a user names: it writes what it was asked to write, the way cp
// and sox would, and nothing else: never over its input, never replacing a device, a FIFO or a
// symbolic link, and "-" for the standard streams.
#include "MidiFileBytes.h"
#include "ToolRun.h"
#include "WavRead.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace
{
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const Bytes kMidi = midiFile(
    0, 480, {TrackBytes().event(0, {0x90, 69, 100}).event(480, {0x80, 69, 0}).endOfTrack()});
const std::vector<std::string> kShortRender{"--tail", "0.1"};

std::vector<std::string> renderArguments(const std::string& input, const std::string& output)
{
    std::vector<std::string> arguments = kShortRender;
    arguments.insert(arguments.end(), {input, output});
    return arguments;
}

// What the tool writes to a regular file for kMidi: the bytes every other output must get.
std::string referenceWav()
{
    TempFolder folder;
    const std::string output = folder.path("reference.wav");
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), output), folder);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return contentsOf(output);
}

struct InputAsOutput
{
    const char* what;
    // Makes the output's name (or "-") in a folder that holds in.mid, and the redirections.
    std::function<std::string(const TempFolder&, Redirections&)> outputFor;
};

void PrintTo(const InputAsOutput& spelling, std::ostream* out)
{
    *out << spelling.what;
}

class RenderToolOverItsInput : public ::testing::TestWithParam<InputAsOutput>
{
};

TEST_P(RenderToolOverItsInput, RefusesWithExitCode2AndLeavesItAsItWas)
{
    TempFolder folder;
    const std::string input = folder.write("in.mid", kMidi);
    Redirections redirections;
    const std::string output = GetParam().outputFor(folder, redirections);
    const std::vector<std::string> before = folder.files();
    const ToolResult result = runTool(renderArguments(input, output), folder, redirections);

    EXPECT_EQ(result.exitCode, kExitUsage);
    const std::vector<std::string> lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_THAT(lines[0], StartsWith("quelbor-render: "));
    EXPECT_THAT(lines[0], HasSubstr("is the input file " + input));
    EXPECT_EQ(folder.files(), before);
    EXPECT_EQ(contentsOf(input), std::string(kMidi.begin(), kMidi.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, RenderToolOverItsInput,
    ::testing::Values(InputAsOutput{"SamePath", [](const TempFolder& folder, Redirections&)
                                    { return folder.path("in.mid"); }},
                      InputAsOutput{"OtherSpelling", [](const TempFolder& folder, Redirections&)
                                    { return folder.path("./in.mid"); }},
                      InputAsOutput{"HardLink",
                                    [](const TempFolder& folder, Redirections&)
                                    {
                                        std::filesystem::create_hard_link(folder.path("in.mid"),
                                                                          folder.path("link.mid"));
                                        return folder.path("link.mid");
                                    }},
                      InputAsOutput{"SymbolicLink",
                                    [](const TempFolder& folder, Redirections&)
                                    {
                                        std::filesystem::create_symlink("in.mid",
                                                                        folder.path("alias.wav"));
                                        return folder.path("alias.wav");
                                    }},
                      InputAsOutput{"StandardOutputAppendedToIt",
                                    [](const TempFolder& folder, Redirections& redirections)
                                    {
                                        redirections.stdoutAppendTo = folder.path("in.mid");
                                        return std::string("-");
                                    }}),
    [](const ::testing::TestParamInfo<InputAsOutput>& info) { return info.param.what; });

bool isFifo(const std::string& path)
{
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

bool isCharacterDevice(const std::string& path)
{
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

TEST(RenderToolOutput, WritesAFifoAsItIsAndLeavesItAFifo)
{
    TempFolder folder;
    const std::string fifo = folder.path("out.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = contentsOf(fifo); });
    const ToolResult result = runTool(renderArguments(folder.write("in.mid", kMidi), fifo), folder);
    reader.join();

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(isFifo(fifo));
    EXPECT_EQ(received, referenceWav());
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "out.wav"));
}

// As root, a null device of the test's own, so that a regression cannot replace the system's.
TEST(RenderToolOutput, WritesADeviceAsItIsAndLeavesItADevice)
{
    TempFolder folder;
    std::string device = "/dev/null";
    if (geteuid() == 0)
    {
        device = folder.path("null");
        if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "cannot make a device node in " << folder.path("");
    }
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), device), folder);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(isCharacterDevice(device));
    EXPECT_EQ(contentsOf(device), "");
}

TEST(RenderToolOutput, WritesTheTargetOfASymbolicLinkAndKeepsTheLink)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.path("wavs"));
    folder.write("wavs/old.wav", {'o', 'l', 'd'});
    std::filesystem::create_symlink("wavs/old.wav", folder.path("out.wav"));
    std::filesystem::create_symlink("wavs/new.wav", folder.path("dangling.wav"));
    const std::string input = folder.write("in.mid", kMidi);
    const std::string expected = referenceWav();

    for (const char* link : {"out.wav", "dangling.wav"})
    {
        const ToolResult result = runTool(renderArguments(input, folder.path(link)), folder);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(std::filesystem::is_symlink(folder.path(link))) << link;
        EXPECT_EQ(contentsOf(folder.path(link)), expected) << link;
    }
    EXPECT_EQ(std::filesystem::read_symlink(folder.path("out.wav")), "wavs/old.wav");
    EXPECT_EQ(std::filesystem::read_symlink(folder.path("dangling.wav")), "wavs/new.wav");
    EXPECT_THAT(folder.files(), ElementsAre("dangling.wav", "in.mid", "out.wav", "wavs"));
    EXPECT_THAT(TempFolder::filesIn(folder.path("wavs")), ElementsAre("new.wav", "old.wav"));
}

TEST(RenderToolOutput, KeepsThePermissionsOfTheFileItReplaces)
{
    TempFolder folder;
    const std::string output = folder.write("out.wav", {'o', 'l', 'd'});
    std::filesystem::permissions(output, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), output), folder);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(std::filesystem::status(output).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(RenderToolStandardStreams, ReadTheMidiFileFromStandardInput)
{
    TempFolder folder;
    Redirections redirections;
    redirections.stdinFrom = folder.write("in.mid", kMidi);
    const ToolResult result =
        runTool(renderArguments("-", folder.path("out.wav")), folder, redirections);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(contentsOf(folder.path("out.wav")), referenceWav());
}

// The WAV file is all that standard output gets, a pipe here: the summary goes to stderr.
TEST(RenderToolStandardStreams, WriteTheWavFileToStandardOutput)
{
    TempFolder folder;
    Redirections redirections;
    redirections.stdoutAppendTo = folder.path("pipe");
    ASSERT_EQ(mkfifo(redirections.stdoutAppendTo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = contentsOf(redirections.stdoutAppendTo); });
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), "-"), folder, redirections);
    reader.join();

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(received, referenceWav());
    EXPECT_THAT(linesOf(result.err),
                ElementsAre(StartsWith("standard output: 0.600 s, 26460 frames")));
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "pipe"));
}

TEST(RenderToolStandardStreams, NameThemInMessages)
{
    TempFolder folder;
    Redirections redirections;
    redirections.stdinFrom = folder.write("in.txt", {'h', 'i'});
    const ToolResult result = runTool({"-", "-"}, folder, redirections);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_THAT(linesOf(result.err),
                ElementsAre("quelbor-render: standard input: not a MIDI file (it does not start "
                            "with an MThd header)"));
}
} // namespace
