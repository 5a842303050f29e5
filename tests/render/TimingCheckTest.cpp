// quelbor-render --check-timing run as a program on fake instruments, each with one fault, the
// report's lines worked out from the fault: notes sent at frames 8192 to 8255 and compared at
// block sizes 1, 64, 512 and 4096 on the built-in dense file. Quelbor plays on time; so does an
// instrument whose delay is declared; and the tool survives instruments that hang, fork, print
// without end or declare many outputs, leaving nothing behind.
#include "ToolRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace
{
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct TimingCase
{
    std::string name;
    std::string plugin;
    int exitCode;
    std::string onsets;  // the onsets' line
    std::string blocks;  // the comparison's verdict line
    std::string verdict; // the last line
};

void PrintTo(const TimingCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::string kOnTime = "verdict: on time: every note starts on its frame and every block "
                            "size gives the same samples";
const std::string kNotOnTime = "verdict: not on time: see the lines above";
const std::string kIdentical = "blocks: identical at every block size";

const TimingCase kCases[] = {
    {"Quelbor", QUELBOR_MODULE_PATH, kExitSuccess,
     "onsets: every note starts on its frame (64 notes)", kIdentical, kOnTime},
    {"QuelborLv2Bundle", QUELBOR_LV2_BUNDLE, kExitSuccess,
     "onsets: every note starts on its frame (64 notes)", kIdentical, kOnTime},
    {"QuelborClap", QUELBOR_CLAP_PATH, kExitSuccess,
     "onsets: every note starts on its frame (64 notes)", kIdentical, kOnTime},
    {"QuelborVst3", QUELBOR_VST3_BUNDLE, kExitSuccess,
     "onsets: every note starts on its frame (64 notes)", kIdentical, kOnTime},
    {"Faultless", FAKE_EXACT_PATH, kExitSuccess,
     "onsets: every note starts on its frame (64 notes)", kIdentical, kOnTime},
    // Late the same way at every block size: the comparison cannot see it.
    {"InternalGridOf32", FAKE_GRID_OF_32_PATH, kExitRendersDiffer,
     "onsets: notes start only on multiples of 32 frames, late by up to 31 frames (64 notes)",
     kIdentical, kNotOnTime},
    {"DeclaredDelay", FAKE_DECLARED_DELAY_PATH, kExitSuccess,
     "onsets: every note starts 100 frames late, the delay the plug-in declares, which hosts "
     "compensate: on time once compensated (64 notes)",
     kIdentical, kOnTime},
    {"UndeclaredDelay", FAKE_UNDECLARED_DELAY_PATH, kExitRendersDiffer,
     "onsets: every note starts 100 frames late; the plug-in declares no delay, so hosts do not "
     "make up for it (64 notes)",
     kIdentical, kNotOnTime},
    {"EventsAtBlockStarts", FAKE_EVENTS_AT_BLOCK_START_PATH, kExitRendersDiffer,
     "onsets: notes start at the first frame of the block they are sent in, early by up to 63 "
     "frames (blocks of 64 frames, 64 notes)",
     "blocks: differs at 3 of 3 block sizes (64, 512, 4096): notes moved to block starts",
     kNotOnTime},
    // One note at a time never reaches the event limit; the dense file's roll does.
    {"EventsDroppedPastSixteen", FAKE_SIXTEEN_EVENTS_PATH, kExitRendersDiffer,
     "onsets: every note starts on its frame (64 notes)",
     "blocks: differs at 3 of 3 block sizes (64, 512, 4096): dropped events", kNotOnTime},
    {"Silent", FAKE_SILENT_PATH, kExitFailure,
     "onsets: no sound: none of the 64 notes changed the output (the instrument may need a "
     "sound loaded)",
     "blocks: every render is silent: the instrument made no sound, so the comparison shows "
     "nothing",
     "verdict: not known: a check could not be made (see the lines above)"},
    // A size that fails where the others render is a difference the block size makes.
    {"AbortsOnOneFrame", FAKE_ABORTS_ON_ONE_FRAME_PATH, kExitRendersDiffer,
     "onsets: every note starts on its frame (64 notes)",
     "blocks: 1 of 4 renders failed; the others are identical", kNotOnTime},
    {"NinetyEightOutputs", FAKE_MANY_OUTPUTS_PATH, kExitSuccess,
     "onsets: every note starts on its frame (64 notes)", kIdentical, kOnTime},
};

class TimingCheck : public testing::TestWithParam<TimingCase>
{
protected:
    TempFolder folder;
};

TEST_P(TimingCheck, ReportsWhatTheFaultGives)
{
    const TimingCase& row = GetParam();
    const ToolResult result = runTool({"--check-timing", "--plugin", row.plugin}, folder);
    EXPECT_EQ(result.exitCode, row.exitCode) << result.out << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 7u) << result.out;
    EXPECT_EQ(lines[0], row.onsets);
    EXPECT_THAT(lines[1], StartsWith("block    1: "));
    EXPECT_EQ(lines[5], row.blocks);
    EXPECT_EQ(lines[6], row.verdict);
    EXPECT_THAT(folder.files(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Fakes, TimingCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TimingCase>& info)
                         { return info.param.name; });

// A plug-in that never returns fails each render at the time limit, named as such; the tool
// itself ends.
TEST(TimingCheckLimits, EndsARenderThatHangsAtTheTimeLimit)
{
    TempFolder folder;
    const ToolResult result =
        runTool({"--check-timing", "--timeout", "1", "--plugin", FAKE_HANGS_PATH}, folder);
    EXPECT_EQ(result.exitCode, kExitFailure) << result.out << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), std::string("onsets: the render without a note failed: ") +
                                 FAKE_HANGS_PATH +
                                 ": the render did not finish within 1 s (the time limit, "
                                 "--timeout)");
    EXPECT_EQ(lines.back(), "verdict: not known: a check could not be made (see the lines above)");
}

bool processExists(pid_t pid)
{
    return kill(pid, 0) == 0 || errno == EPERM;
}

// What a plug-in starts ends with its render.
TEST(TimingCheckLimits, LeavesNoProcessThePluginStarted)
{
    TempFolder folder;
    const std::string pidFile = folder.path("forked.pid");
    setenv("FAKE_INSTRUMENT_PID_FILE", pidFile.c_str(), 1);
    const ToolResult result = runTool(
        {"--compare-blocks", "64,512", "--plugin", FAKE_FORKS_PATH, DEMO_MIDI_PATH}, folder);
    unsetenv("FAKE_INSTRUMENT_PID_FILE");
    EXPECT_EQ(result.exitCode, kExitSuccess) << result.out << result.err;
    const pid_t forked = std::stoi(contentsOf(pidFile));
    // The process is killed when the render ends, and reaped by init soon after.
    for (int wait = 0; wait < 100 && processExists(forked); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(processExists(forked));
}

// What a plug-in prints is summed up as it comes, never kept: under a file-size limit far below
// what it prints, the check still goes through.
TEST(TimingCheckLimits, KeepsNothingOfWhatThePluginPrints)
{
    TempFolder folder;
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit small{64 << 20, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const ToolResult result = runTool(
        {"--compare-blocks", "64,512", "--plugin", FAKE_PRINTS_WITHOUT_END_PATH, DEMO_MIDI_PATH},
        folder);
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(result.exitCode, kExitSuccess) << result.out << result.err;
    EXPECT_THAT(linesOf(result.err),
                ElementsAre(HasSubstr("block  64: the plug-in wrote 1266304 lines (1295428992 "
                                      "bytes)"),
                            HasSubstr("block 512: the plug-in wrote 158336 lines (161977728 "
                                      "bytes)")));
}
} // namespace

namespace
{
// A temporary folder that cannot take the renders is named, with the cause, not blamed on the
// plug-in.
TEST(TimingCheckLimits, NamesTheTemporaryFolderItCannotWrite)
{
    TempFolder folder;
    setenv("TMPDIR", folder.path("").c_str(), 1);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit small{1 << 20, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const ToolResult result = runTool({"--compare-blocks", "64,512", DEMO_MIDI_PATH}, folder);
    setrlimit(RLIMIT_FSIZE, &before);
    unsetenv("TMPDIR");
    EXPECT_EQ(result.exitCode, kExitFailure);
    const std::string failure =
        ": failed: " + folder.path("") + ": cannot write a temporary file: File too large";
    EXPECT_THAT(linesOf(result.out), ElementsAre("block  64" + failure, "block 512" + failure,
                                                 "verdict: every render failed"));
}
} // namespace
