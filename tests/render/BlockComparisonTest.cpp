// quelbor-render --compare-blocks run as a program: Quelbor and a faultless fake instrument
// give the same samples at every block size; fakes with one fault each are caught where the
// fault first shows, and named by its kind; a plug-in that writes to stdout and stderr, or
// aborts, leaves the report readable.
#include "BusyFile.h"
#include "ToolRun.h"
#include "midi/PackedMidiMsg.h"
#include "tests/support/MidiFileBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sys/resource.h>

namespace
{
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

struct Note
{
    std::uint32_t on;  // frame
    std::uint32_t off; // frame
    unsigned char key;
};

// A format 0 file whose tick is one frame at 44.1 kHz (441 ticks a quarter, 10 ms a quarter),
// so that each event lands on the frame the test names.
Bytes notesOnFrames(const std::vector<Note>& notes)
{
    struct Change
    {
        std::uint32_t frame;
        unsigned char status;
        unsigned char key;
    };
    std::vector<Change> changes;
    for (const Note& note : notes)
        changes.insert(changes.end(),
                       {{note.on, kMidiNoteOn, note.key}, {note.off, kMidiNoteOff, note.key}});
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.frame < b.frame; });
    TrackBytes track;
    track.tempo(0, 10000);
    std::uint32_t frame = 0;
    for (const Change& change : changes)
    {
        track.event(change.frame - frame, {change.status, change.key, 100});
        frame = change.frame;
    }
    return midiFile(0, 441, {track.endOfTrack()});
}

// One note, on frame 1000, inside a block at every size above 1, and off in a later block.
const std::vector<Note> kOneNote = {{1000, 5000, 69}};
// A second note on frame 1500.
const std::vector<Note> kTwoNotes = {{1000, 3000, 69}, {1500, 3000, 76}};
// Forty notes on forty frames from 1010 on, so that a block of 64 or more frames carries more
// than sixteen events.
std::vector<Note> fortyNotes()
{
    std::vector<Note> notes;
    for (std::uint32_t i = 0; i < 40; ++i)
        notes.push_back({1010 + i, 3000 + i, static_cast<unsigned char>(40 + i)});
    return notes;
}

Bytes demoFile()
{
    const std::string demo = contentsOf(DEMO_MIDI_PATH);
    return Bytes(demo.begin(), demo.end());
}

class CompareBlocks : public ::testing::Test
{
protected:
    // Temporary files go to a folder of the test's own, which must be empty after every run.
    CompareBlocks()
    {
        std::filesystem::create_directory(folder.path("tmp"));
        setenv("TMPDIR", folder.path("tmp").c_str(), 1);
    }
    ~CompareBlocks() override { unsetenv("TMPDIR"); }

    ToolResult compare(const Bytes& midi, const std::string& sizes,
                       std::vector<std::string> options = {})
    {
        options.insert(options.begin(), {"--compare-blocks", sizes});
        options.push_back(folder.write("in.mid", midi));
        ToolResult result = runTool(options, folder);
        EXPECT_TRUE(std::filesystem::is_empty(folder.path("tmp")));
        EXPECT_THAT(folder.files(), ElementsAre("in.mid", "tmp"));
        return result;
    }

    TempFolder folder;
};

TEST_F(CompareBlocks, FindsQuelborIdenticalAtEveryBlockSize)
{
    const ToolResult demo = compare(demoFile(), "1,7,64,512,4096");
    EXPECT_EQ(demo.exitCode, kExitSuccess) << demo.err;
    EXPECT_THAT(linesOf(demo.out),
                ElementsAre("block    1: the reference: 1266300 frames (28.714 s) at 44100 Hz, 2 "
                            "outputs, peak -1.4 dBFS, 1304 events sent",
                            "block    7: identical", "block   64: identical",
                            "block  512: identical", "block 4096: identical",
                            "verdict: identical at every block size"));
    EXPECT_THAT(demo.err, IsEmpty());

    // Tick 67 (End of Track) is frame 3350 at 48 kHz, and the tail 480 frames.
    const ToolResult busy =
        compare(busyFile(), "1,7,64,512,4096", {"--tail", "0.01", "--rate", "48000"});
    EXPECT_EQ(busy.exitCode, kExitSuccess) << busy.out << busy.err;
    EXPECT_THAT(busy.out, HasSubstr("block    1: the reference: 3830 frames (0.080 s) at 48000 Hz, "
                                    "2 outputs, peak -5.2 dBFS, 321 events sent\n"));
    EXPECT_THAT(busy.out, HasSubstr("\nverdict: identical at every block size\n"));
}

// An instrument that plays each event on its frame gives the same samples on every test file.
TEST_F(CompareBlocks, FindsAFaultlessFakeIdenticalOnEveryFile)
{
    for (const std::vector<Note>& notes : {kOneNote, kTwoNotes, fortyNotes()})
    {
        const ToolResult result =
            compare(notesOnFrames(notes), "1,7,64,512,4096", {"--plugin", FAKE_EXACT_PATH});
        EXPECT_EQ(result.exitCode, kExitSuccess) << result.out << result.err;
        EXPECT_THAT(result.out, HasSubstr("\nverdict: identical at every block size\n"));
    }
}

struct FaultCase
{
    const char* what;
    const char* plugin;
    std::vector<Note> notes;
    // The first differing frame at blocks of 7, 64, 512 and 4096 frames; -1 for none.
    std::int64_t firstFrames[4];
    const char* kind;
    const char* lineAt64;        // what the line of 64 frames says between its first frame and kind
    const char* verdictEnd = ""; // after the kind: the largest difference, when it is no timing
};

void PrintTo(const FaultCase& fault, std::ostream* out)
{
    *out << fault.what;
}

class CompareBlocksFinds : public CompareBlocks, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(CompareBlocksFinds, TheFirstFrameAndTheKindOfTheFault)
{
    const FaultCase& fault = GetParam();
    const ToolResult result =
        compare(notesOnFrames(fault.notes), "1,7,64,512,4096", {"--plugin", fault.plugin});
    EXPECT_EQ(result.exitCode, kExitRendersDiffer) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 6u) << result.out;
    const int kSizes[] = {7, 64, 512, 4096};
    const char* const labels[] = {"block    7: ", "block   64: ", "block  512: ", "block 4096: "};
    std::string differing;
    for (int i = 0; i < 4; ++i)
    {
        const std::string& line = lines[static_cast<std::size_t>(i) + 1];
        const std::int64_t first = fault.firstFrames[i];
        if (first < 0)
        {
            EXPECT_EQ(line, std::string(labels[i]) + "identical");
            continue;
        }
        differing += (differing.empty() ? "" : ", ") + std::to_string(kSizes[i]);
        EXPECT_THAT(line, ::testing::StartsWith(std::string(labels[i]) + "differs from frame " +
                                                std::to_string(first) + " ("));
        EXPECT_THAT(line, ::testing::EndsWith(std::string("; looks like ") + fault.kind));
    }
    EXPECT_THAT(lines[2], HasSubstr(fault.lineAt64));
    EXPECT_EQ(lines[5],
              "verdict: differs at " +
                  std::to_string(std::count(differing.begin(), differing.end(), ',') + 1) +
                  " of 4 block sizes (" + differing + "): " + fault.kind + fault.verdictEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Fakes, CompareBlocksFinds,
    ::testing::Values(
        // The note is played from the start of its block.
        FaultCase{"EventsAtBlockStart",
                  FAKE_EVENTS_AT_BLOCK_START_PATH,
                  kOneNote,
                  {994, 960, 512, 0},
                  "notes moved to block starts",
                  "(0.022 s): 8078 samples differ, the largest by -18.5 dBFS (5.6 dB against "
                  "the peak); events within 64 frames: note-on 69 at +40;"},
        // The seventeenth event of a call is lost: at 64 and 512 frames the block from 1024
        // carries the events of frames 1024 to 1049, at 4096 frames one block carries them all.
        // Blocks of 7 frames never carry more than seven.
        FaultCase{"SixteenEvents",
                  FAKE_SIXTEEN_EVENTS_PATH,
                  fortyNotes(),
                  {-1, 1040, 1040, 1026},
                  "dropped events",
                  "events within 64 frames: note-on 68 at -2, note-on 69 at -1, note-on 70 at "
                  "+0, note-on 71 at +1 (+36 more);"},
        // The gain halves with the second note, from frame 1501 on at blocks of one frame, and
        // from the next block's start at the others.
        FaultCase{"PerBlockGain",
                  FAKE_PER_BLOCK_GAIN_PATH,
                  kTwoNotes,
                  {1501, 1501, 1501, 1501},
                  "other differences",
                  ": 70 samples differ, the largest by -24.1 dBFS (-6.0 dB against the peak); "
                  "events within 64 frames: note-on 76 at -1;",
                  ", by at most -24.1 dBFS"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.what; });
} // namespace

namespace
{
// What the plug-in writes goes into one line on stderr for each render; the report on stdout
// stays as it would be.
TEST_F(CompareBlocks, SumsUpWhatThePluginWritesInOneLineARender)
{
    const ToolResult result =
        compare(notesOnFrames(kOneNote), "64,512", {"--plugin", FAKE_CHATTY_PATH});
    EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
    EXPECT_THAT(linesOf(result.out),
                ElementsAre(HasSubstr("block  64: the reference: 49100 frames"),
                            "block 512: identical", "verdict: identical at every block size"));
    // 49100 frames: 768 blocks of 64 frames, 96 of 512 frames, and the line when switched on,
    // which reaches the end of the stream last (stdout is buffered, stderr is not), its colour
    // codes shown escaped and its carriage return left out.
    EXPECT_THAT(linesOf(result.err),
                ElementsAre("quelbor-render: block  64: the plug-in wrote 769 lines (20764 bytes) "
                            "to stdout and stderr, the first: fake: a block of 64 frames, the "
                            "last: \\x1b[31mfake: switched on\\x1b[0m",
                            "quelbor-render: block 512: the plug-in wrote 97 lines (2716 bytes) to "
                            "stdout and stderr, the first: fake: a block of 512 frames, the last: "
                            "\\x1b[31mfake: switched on\\x1b[0m"));
}

// Core files allowed, and written where the tool runs: the test's folder.
class CoreFilesHere
{
public:
    explicit CoreFilesHere(const std::string& folder) : before(std::filesystem::current_path())
    {
        getrlimit(RLIMIT_CORE, &limit);
        const rlimit allowed{limit.rlim_max, limit.rlim_max};
        setrlimit(RLIMIT_CORE, &allowed);
        std::filesystem::current_path(folder);
    }
    ~CoreFilesHere()
    {
        std::filesystem::current_path(before);
        setrlimit(RLIMIT_CORE, &limit);
    }

private:
    std::filesystem::path before;
    rlimit limit{};
};

// A plug-in that aborts fails its render only, and leaves no core file; the others are still
// compared.
TEST_F(CompareBlocks, ReportsARenderThatAbortsAndGoesOn)
{
    const CoreFilesHere coreFiles(folder.path(""));
    const ToolResult result =
        compare(notesOnFrames(kOneNote), "64,1,512", {"--plugin", FAKE_ABORTS_ON_ONE_FRAME_PATH});
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_THAT(linesOf(result.out),
                ElementsAre(HasSubstr("block  64: the reference: "),
                            "block   1: failed: " FAKE_ABORTS_ON_ONE_FRAME_PATH
                            ": the render ended by signal 6 (Aborted)",
                            "block 512: identical",
                            "verdict: 1 of 3 renders failed; the others are identical"));
    EXPECT_THAT(linesOf(result.err),
                ElementsAre("quelbor-render: block   1: the plug-in wrote 1 line (55 bytes) to "
                            "stdout and stderr, the first: fake: processReplacing: Assertion "
                            "`frames > 1' failed."));

    // When the first size fails, the next one that renders is the reference.
    const ToolResult first =
        compare(notesOnFrames(kOneNote), "1,64", {"--plugin", FAKE_ABORTS_ON_ONE_FRAME_PATH});
    EXPECT_EQ(first.exitCode, kExitFailure);
    EXPECT_THAT(linesOf(first.out),
                ElementsAre(HasSubstr("block  1: failed: "), HasSubstr("block 64: the reference: "),
                            "verdict: 1 of 2 renders failed"));
}

TEST_F(CompareBlocks, FailsWithOneLineOnAFileItCannotPlay)
{
    const ToolResult result = compare(cutAfter(notesOnFrames(kOneNote), 30), "1,64");
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_THAT(linesOf(result.err),
                ElementsAre(MatchesRegex("quelbor-render: .*/in.mid: .*truncated.*")));

    // A plug-in that cannot be loaded fails once, before any render.
    const ToolResult missing =
        compare(notesOnFrames(kOneNote), "1,64", {"--plugin", folder.path("absent.so")});
    EXPECT_EQ(missing.exitCode, kExitFailure);
    EXPECT_THAT(missing.out, IsEmpty());
    EXPECT_THAT(linesOf(missing.err),
                ElementsAre("quelbor-render: " + folder.path("absent.so") +
                            ": cannot load the library: " + folder.path("absent.so") +
                            ": cannot open shared object file: No such file or directory"));
}
} // namespace

namespace
{
// A General MIDI file's controller resets on every channel, all on frame 0 (96 events), then the
// forty notes: the crowded frame elsewhere does not hide the events dropped at the notes.
Bytes resetsThenFortyNotes()
{
    TrackBytes track;
    track.tempo(0, 10000);
    for (unsigned char channel = 0; channel < 16; ++channel)
        for (const unsigned char controller : {121, 0, 32, 7, 10, 64})
            track.event(0, {static_cast<unsigned char>(0xB0 | channel), controller, 0});
    std::uint32_t frame = 0;
    for (const Note& note : fortyNotes())
    {
        track.event(note.on - frame, {kMidiNoteOn, note.key, 100});
        frame = note.on;
    }
    for (const Note& note : fortyNotes())
    {
        track.event(note.off - frame, {kMidiNoteOff, note.key, 0});
        frame = note.off;
    }
    return midiFile(0, 441, {track.endOfTrack()});
}

// Two chords of eight notes, each on one frame.
const std::vector<Note> kTwoChords = []
{
    std::vector<Note> notes;
    for (unsigned char voice = 0; voice < 8; ++voice)
    {
        notes.push_back({1000, 5000, static_cast<unsigned char>(60 + voice)});
        notes.push_back({5000, 9000, static_cast<unsigned char>(48 + voice)});
    }
    return notes;
}();

TEST_F(CompareBlocks, KindsAreToldFromTheBlocksWhereTheDifferenceBegins)
{
    const ToolResult dropped =
        compare(resetsThenFortyNotes(), "1,64,512", {"--plugin", FAKE_SIXTEEN_EVENTS_PATH});
    EXPECT_EQ(dropped.exitCode, kExitRendersDiffer) << dropped.err;
    EXPECT_THAT(linesOf(dropped.out).back(),
                "verdict: differs at 2 of 2 block sizes (64, 512): dropped events");

    // Every note is played; only the level, kept once a block, differs.
    const ToolResult level =
        compare(notesOnFrames(kTwoChords), "1,64,512,4096", {"--plugin", FAKE_PER_BLOCK_GAIN_PATH});
    EXPECT_EQ(level.exitCode, kExitRendersDiffer) << level.err;
    EXPECT_THAT(linesOf(level.out).back(), HasSubstr("): other differences"));
}
} // namespace
