// quelbor-render --check-timing run as a program on fake instruments, each with one fault, the
// report's lines worked out from the fault: notes sent from frame 8192 at block sizes 64 and
// 512, and compared at block sizes 1, 64, 512 and 4096 on the built-in dense file. Quelbor plays on
// time; so does an instrument whose delay is declared; and the tool survives instruments that hang,
// fork, print without end or declare many outputs, leaving nothing behind.
#include "ToolRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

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
    std::string onsets;      // the onsets' line at block size 64
    std::string onsetsAt512; // and at 512
    std::string blocks;      // the comparison's verdict line
    std::string verdict;     // the last line
};

void PrintTo(const TimingCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::string kOnTime = "verdict: on time: every note starts on its frame and every block "
                            "size gives the same samples";
const std::string kNotOnTime = "verdict: not on time: see the lines above";
const std::string kIdentical = "blocks: identical at every block size";
const std::string kEveryNote = "every note starts on its frame (64 notes)";
const std::string kNoSound = "verdict: not known: no sound (below -120.0 dBFS), so timing cannot "
                             "be measured; the instrument may need a sound loaded";

const TimingCase kCases[] = {
    {"Quelbor", QUELBOR_MODULE_PATH, kExitSuccess, kEveryNote, kEveryNote, kIdentical, kOnTime},
    {"QuelborLv2Bundle", QUELBOR_LV2_BUNDLE, kExitSuccess, kEveryNote, kEveryNote, kIdentical,
     kOnTime},
    {"QuelborClap", QUELBOR_CLAP_PATH, kExitSuccess, kEveryNote, kEveryNote, kIdentical, kOnTime},
    {"QuelborVst3", QUELBOR_VST3_BUNDLE, kExitSuccess, kEveryNote, kEveryNote, kIdentical, kOnTime},
    {"Faultless", FAKE_EXACT_PATH, kExitSuccess, kEveryNote, kEveryNote, kIdentical, kOnTime},
    // Late the same way at every block size: the comparison cannot see it.
    {"InternalGridOf32", FAKE_GRID_OF_32_PATH, kExitRendersDiffer,
     "notes start only on a grid of 32 frames (frames 32k), late by 0 to 31 frames (64 notes)",
     "notes start only on a grid of 32 frames (frames 32k), late by 0 to 31 frames (64 notes)",
     kIdentical, kNotOnTime},
    // A note sent on a chunk's first frame waits a whole chunk.
    {"GridWithAPhase", FAKE_GRID_WITH_PHASE_PATH, kExitRendersDiffer,
     "notes start only on a grid of 32 frames (frames 32k+5), late by 1 to 32 frames (64 notes)",
     "notes start only on a grid of 32 frames (frames 32k+5), late by 1 to 32 frames (64 notes)",
     kIdentical, kNotOnTime},
    {"DeclaredDelay", FAKE_DECLARED_DELAY_PATH, kExitSuccess,
     "every note starts 100 frames late, the delay the plug-in declares, which hosts "
     "compensate: on time once compensated (64 notes)",
     "every note starts 100 frames late, the delay the plug-in declares, which hosts "
     "compensate: on time once compensated (64 notes)",
     kIdentical, kOnTime},
    {"UndeclaredDelay", FAKE_UNDECLARED_DELAY_PATH, kExitRendersDiffer,
     "every note starts 100 frames late; the plug-in declares no delay, so hosts do not "
     "make up for it (64 notes)",
     "every note starts 100 frames late; the plug-in declares no delay, so hosts do not "
     "make up for it (64 notes)",
     kIdentical, kNotOnTime},
    {"EventsAtBlockStarts", FAKE_EVENTS_AT_BLOCK_START_PATH, kExitRendersDiffer,
     "notes start at the first frame of the block they are sent in, early by up to 63 "
     "frames (blocks of 64 frames, 64 notes)",
     "notes start at the first frame of the block they are sent in, early by up to 497 "
     "frames (blocks of 512 frames, 64 notes)",
     "blocks: differs at 3 of 3 block sizes (64, 512, 4096): notes moved to block starts",
     kNotOnTime},
    // One note at a time never reaches the event limit; the dense file's roll does.
    {"EventsDroppedPastSixteen", FAKE_SIXTEEN_EVENTS_PATH, kExitRendersDiffer, kEveryNote,
     kEveryNote, "blocks: differs at 3 of 3 block sizes (64, 512, 4096): dropped events",
     kNotOnTime},
    // Every note on its frame, every event played: the samples differ, but not the timing.
    {"PerBlockGain", FAKE_PER_BLOCK_GAIN_PATH, kExitRendersDiffer, kEveryNote, kEveryNote,
     "blocks: differs at 3 of 3 block sizes (64, 512, 4096): other differences, by at most "
     "-7.2 dBFS",
     "verdict: on time; the samples depend on the block size by at most -7.2 dBFS (-1.2 dB "
     "against the peak): every note starts on its frame and no event is moved or lost"},
    {"Silent", FAKE_SILENT_PATH, kExitFailure,
     "no sound: no note's render rises above -120.0 dBFS (peak -inf dBFS)",
     "no sound: no note's render rises above -120.0 dBFS (peak -inf dBFS)",
     "blocks: no sound: the reference stays below -120.0 dBFS (peak -inf dBFS), so the "
     "comparison shows nothing",
     kNoSound},
    // A floor that no note changes is no sound, not a note heard from the first frame.
    {"FloorAt130dBFS", FAKE_FLOOR_PATH, kExitFailure,
     "no sound: no note's render rises above -120.0 dBFS (peak -130.0 dBFS)",
     "no sound: no note's render rises above -120.0 dBFS (peak -130.0 dBFS)",
     "blocks: no sound: the reference stays below -120.0 dBFS (peak -130.0 dBFS), so the "
     "comparison shows nothing",
     kNoSound},
    // A size that fails where the others render is a failure of that size, not of timing.
    {"AbortsOnOneFrame", FAKE_ABORTS_ON_ONE_FRAME_PATH, kExitFailure, kEveryNote, kEveryNote,
     "blocks: 1 of 4 renders failed; the others are identical",
     "verdict: not known: the render fails at block size 1 (see the lines above); no fault of "
     "timing found at the others"},
    {"NinetyEightOutputs", FAKE_MANY_OUTPUTS_PATH, kExitSuccess, kEveryNote, kEveryNote, kIdentical,
     kOnTime},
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
    ASSERT_EQ(lines.size(), 8u) << result.out;
    EXPECT_EQ(lines[0], "onsets at block size 64: " + row.onsets);
    EXPECT_EQ(lines[1], "onsets at block size 512: " + row.onsetsAt512);
    EXPECT_THAT(lines[2], StartsWith("block    1: "));
    EXPECT_EQ(lines[6], row.blocks);
    EXPECT_EQ(lines[7], row.verdict);
    EXPECT_THAT(folder.files(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Fakes, TimingCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TimingCase>& info)
                         { return info.param.name; });

// A note whose render fails where the others render leaves the probe unmeasured at that block
// size: the verdict is not known, never on time, though every other note starts on its frame.
TEST(TimingCheck, NamesTheSizeWhereANoteRenderFails)
{
    TempFolder folder;
    const ToolResult result =
        runTool({"--check-timing", "--plugin", FAKE_ABORTS_ON_ONE_NOTE_PATH}, folder);
    EXPECT_NE(result.exitCode, kExitSuccess) << result.out << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.front(), StartsWith("onsets at block size 64: 1 of 64 note renders failed"));
    EXPECT_EQ(lines.back(), "verdict: not known: the render fails at block size 64 (see the lines "
                            "above); no fault of timing found at the others");
}

// A plug-in that ends its process without a display to draw on, as one built on Qt does, is
// given a platform that draws nowhere, and is measured.
TEST(TimingCheckRefusals, LoadsAPluginThatNeedsADisplayWithoutOne)
{
    TempFolder folder;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        unsetenv(variable);
    const ToolResult result =
        runTool({"--check-timing", "--plugin", FAKE_NEEDS_A_DISPLAY_PATH}, folder);
    EXPECT_EQ(result.exitCode, kExitSuccess) << result.out << result.err;
    EXPECT_EQ(linesOf(result.out).back(), kOnTime);

    // Where one is asked for that cannot be had, what the plug-in says is the reason given.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const ToolResult refused =
        runTool({"--check-timing", "--plugin", FAKE_NEEDS_A_DISPLAY_PATH}, folder);
    unsetenv("QT_QPA_PLATFORM");
    EXPECT_EQ(refused.exitCode, kExitFailure);
    EXPECT_THAT(linesOf(refused.err),
                ElementsAre(std::string("quelbor-render: ") + FAKE_NEEDS_A_DISPLAY_PATH +
                            ": the render ended by signal 6 (Aborted); the plug-in wrote first: "
                            "fake: could not connect to display"));
}

// Output that changes from one render of the same events to the next measures nothing: each
// check says so, naming the first frame the two renders differ at, and nothing is taken for
// a note's onset.
TEST(TimingCheckRefusals, FindsOutputThatDiffersFromOneRenderToTheNext)
{
    TempFolder folder;
    const ToolResult result = runTool({"--check-timing", "--plugin", FAKE_NOISE_PATH}, folder);
    EXPECT_EQ(result.exitCode, kExitFailure) << result.out << result.err;
    EXPECT_THAT(linesOf(result.out),
                ElementsAre("onsets: not reproducible: two renders without a note, at block size "
                            "64, differ from frame 0",
                            StartsWith("block    1: the reference: "),
                            StartsWith("block    1: not reproducible: rendered again at this "
                                       "size, it differs from frame 0 (0.000 s), by up to "),
                            "blocks: not reproducible: two renders of the same events at the "
                            "same block size differ, so block sizes cannot be compared",
                            "verdict: not known: the output is not reproducible (two renders of "
                            "the same events differ), so timing cannot be measured"));
}

// Notes that start at a frame that changes from one render to the next are not taken for
// lateness: a note rendered twice differs from itself. Which of the notes rendered twice shows
// it depends on the processes' ids.
TEST(TimingCheckRefusals, FindsNotesThatStartWhereTheyPlease)
{
    TempFolder folder;
    const ToolResult result = runTool({"--check-timing", "--plugin", FAKE_JITTER_PATH}, folder);
    EXPECT_EQ(result.exitCode, kExitFailure) << result.out << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.front(), StartsWith("onsets: not reproducible: two renders of the note sent "
                                          "at frame "));
    EXPECT_EQ(lines.back(), "verdict: not known: the output is not reproducible (two renders of "
                            "the same events differ), so timing cannot be measured");
}

// What is no instrument fails once, before any render, in one line: an effect, and a path with
// no plug-in.
TEST(TimingCheckRefusals, RefusesWhatIsNoInstrumentBeforeAnyRender)
{
    TempFolder folder;
    const std::string absent = folder.path("absent.so");
    struct Refused
    {
        std::string plugin;
        std::string line;
    };
    const Refused rows[] = {
        {FAKE_EFFECT_PATH, std::string("quelbor-render: ") + FAKE_EFFECT_PATH +
                               ": not an instrument: the VST 2.4 plug-in has neither the synth "
                               "flag nor the synth category (an effect)"},
        {absent, "quelbor-render: " + absent + ": cannot load the library: " + absent +
                     ": cannot open shared object file: No such file or directory"},
    };
    for (const Refused& row : rows)
        for (const std::vector<std::string>& check :
             {std::vector<std::string>{"--check-timing"},
              std::vector<std::string>{"--compare-blocks", "1,64", DEMO_MIDI_PATH}})
        {
            std::vector<std::string> arguments = check;
            arguments.insert(arguments.end(), {"--plugin", row.plugin});
            const ToolResult result = runTool(arguments, folder);
            EXPECT_EQ(result.exitCode, kExitFailure) << result.out << result.err;
            EXPECT_THAT(result.out, testing::IsEmpty());
            EXPECT_THAT(linesOf(result.err), ElementsAre(row.line));
        }
}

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
    EXPECT_EQ(lines.front(),
              std::string("onsets at block size 64: the render without a note failed: ") +
                  FAKE_HANGS_PATH +
                  ": the render did not finish within 1 s (the time limit, --timeout)");
    EXPECT_EQ(lines.back(), "verdict: not known: the render fails at block sizes 1, 64, 512 and "
                            "4096 (see the lines above)");
}

// A WAV render has the time limit it is given too: a plug-in that never returns fails it.
TEST(TimingCheckLimits, EndsAWavRenderThatHangsAtTheTimeLimitGiven)
{
    TempFolder folder;
    const ToolResult result = runTool(
        {"--timeout", "1", "--plugin", FAKE_HANGS_PATH, DEMO_MIDI_PATH, folder.path("out.wav")},
        folder);
    EXPECT_EQ(result.exitCode, kExitFailure) << result.out << result.err;
    EXPECT_THAT(linesOf(result.err),
                ElementsAre(std::string("quelbor-render: ") + FAKE_HANGS_PATH +
                            ": the render did not finish within 1 s (the time limit, "
                            "--timeout)"));
    EXPECT_THAT(folder.files(), testing::IsEmpty());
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
