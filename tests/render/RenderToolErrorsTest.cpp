// quelbor-render given bad input: one line on stderr naming the file and the problem, the exit
// code of its kind, and no output file left behind.
#include "ToolRun.h"
#include "tests/support/MidiFileBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <thread>

namespace
{
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A well-formed file of 35 bytes that the tables spoil in known ways. The header takes bytes 0 to
// 13, the track's tag 14 to 17, its length 18 to 21, and its events start at byte 22. They take 13
// bytes: 4 for the note-on, 5 for the note-off, whose delta of 480 needs two bytes, and 4 for the
// end of track. The offsets and counts used below (21, 30, 13) rest on this layout, so a change
// here has to be carried over to them.
const Bytes kGoodMidi = midiFile(
    0, 480, {TrackBytes().event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0}).endOfTrack()});

// Arguments for one failing run, made in the test's folder; `named` is the file the message
// must name.
struct FailingRun
{
    // The complete command line after the program's name, options included, as runTool takes it.
    std::vector<std::string> arguments;
    // Compared with the start of the message, so it has to be spelled as the tool prints it, with
    // escapes where the tool escapes.
    std::string named;
};

// One row of the failure tables. The arguments come from a function rather than a list because the
// paths depend on the test's own folder, which exists only once the test runs.
struct BadInput
{
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from the others in its table.
    const char* what;
    // Creates the files the case needs and returns the command line. The tests call it before they
    // list the folder, so what it creates counts as there beforehand.
    std::function<FailingRun(const TempFolder&)> prepare;
    // A part of the expected line, searched for anywhere in it; it can stop short where a path
    // that differs from run to run follows.
    const char* problem;
};

// For cases where the MIDI input is at fault: the output path is a usable one, so the message has
// to name the input.
FailingRun renderOf(const TempFolder& folder, const Bytes& midi)
{
    const std::string input = folder.write("in.mid", midi);
    return {{input, folder.path("out.wav")}, input};
}

// For cases where the plug-in is at fault. The input is the good file, so a failure cannot be put
// down to it, and the plug-in's path is both an argument and the name expected in the message.
FailingRun withPlugin(const TempFolder& folder, const std::string& plugin)
{
    const std::string input = folder.write("in.mid", kGoodMidi);
    return {{"--plugin", plugin, input, folder.path("out.wav")}, plugin};
}

FailingRun toOutput(const TempFolder& folder, const std::string& output)
{
    // write stores the input and returns its path, which becomes the first argument. The good
    // input leaves the output path as the thing to complain about.
    return {{folder.write("in.mid", kGoodMidi), output}, output};
}

// Waits, for at most a minute, until the hanging stand-in has logged that it hangs, half-way
// through its render.
bool waitUntilHanging(const std::string& log)
{
    // The steady clock does not jump when the system's time is set, so the minute can neither
    // shrink nor stretch.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The log is read afresh on each pass, as the plug-in writes it from another process. One
        // occurrence of the word is enough, so a log left over from an earlier render would
        // satisfy this at once; the caller has to remove it between renders.
        if (contentsOf(log).find("hanging") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Returning false lets the caller's assertion fail with the signal's number instead of leaving
    // the test waiting for ever.
    return false;
}

// GoogleTest finds this by the argument's type, so it has to stay in the type's namespace. Without
// it a parameter would be printed as raw bytes, pointers among them, which tell a reader nothing.
void PrintTo(const BadInput& input, std::ostream* out)
{
    *out << input.what;
}

class RenderToolRefuses : public ::testing::TestWithParam<BadInput>
{
protected:
    // GoogleTest builds a new fixture for each test, so each case gets a folder of its own and the
    // fixed names in.mid and out.wav cannot clash between cases.
    TempFolder folder;
};

// An older WAV file of the same name stays as it was, byte for byte, and nothing is left beside
// it.
class RenderToolFailsOverAnOlderFile : public RenderToolRefuses
{
};

TEST_P(RenderToolFailsOverAnOlderFile, WithOneLineAndTheOlderFileAsItWas)
{
    const FailingRun run = GetParam().prepare(folder);
    const std::string older = "an older render";
    // Written after prepare, which returns a command line with out.wav as the output, and before
    // the listing below, so that the older file belongs to the expected state.
    folder.write("out.wav", Bytes(older.begin(), older.end()));
    const std::vector<std::string> before = folder.files();
    const ToolResult result = runTool(run.arguments, folder);

    // This holds for a plug-in that calls exit with status 0 too: the status the plug-in chose
    // must not pass for a finished render.
    EXPECT_EQ(result.exitCode, kExitFailure);
    const std::vector<std::string> lines = linesOf(result.err);
    // An ASSERT, not an EXPECT: it leaves the test when there is no line, as lines[0] below would
    // then read past the end of an empty vector.
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_THAT(lines[0], StartsWith("quelbor-render: " + run.named + ": "));
    EXPECT_THAT(lines[0], HasSubstr(GetParam().problem));
    // The listing holds names, not contents: it shows that no partial or temporary file was added,
    // while the next check covers the older file's bytes.
    EXPECT_EQ(folder.files(), before);
    EXPECT_EQ(contentsOf(folder.path("out.wav")), older);
}

TEST_P(RenderToolRefuses, WithOneLineNamingTheFileAndNoOutputLeft)
{
    const FailingRun run = GetParam().prepare(folder);
    // Taken after prepare and before the run. Comparing with this list, rather than with a fixed
    // one, lets cases differ in what they set up, such as a directory in place of the output.
    const std::vector<std::string> before = folder.files();
    const ToolResult result = runTool(run.arguments, folder);

    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_THAT(result.out, IsEmpty());
    const std::vector<std::string> lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_THAT(lines[0], StartsWith("quelbor-render: " + run.named + ": "));
    EXPECT_THAT(lines[0], HasSubstr(GetParam().problem));
    EXPECT_EQ(folder.files(), before);
}

// The rows go from the input through the plug-in to the output, and last come inputs of extreme
// size and an odd name. Each row spoils one thing and keeps the rest usable, so that the one line
// on stderr can be matched to its cause.
INSTANTIATE_TEST_SUITE_P(
    BadInputs, RenderToolRefuses,
    ::testing::Values(
        BadInput{"MissingInput",
                 [](const TempFolder& folder)
                 {
                     return FailingRun{{folder.path("absent.mid"), folder.path("out.wav")},
                                       folder.path("absent.mid")};
                 },
                 "cannot open: No such file or directory"},
        BadInput{"UnreadableInput",
                 [](const TempFolder& folder)
                 {
                     // Opening a directory for reading succeeds on Linux and only the read fails,
                     // with EISDIR. That is why this case expects "cannot read" where the missing
                     // file gives "cannot open".
                     std::filesystem::create_directory(folder.path("folder.mid"));
                     return FailingRun{{folder.path("folder.mid"), folder.path("out.wav")},
                                       folder.path("folder.mid")};
                 },
                 "cannot read: Is a directory"},
        BadInput{"NotMidi",
                 [](const TempFolder& folder) {
                     // Eight bytes that start as a WAV file does, not with the MThd tag of a MIDI
                     // file.
                     return renderOf(folder, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0});
                 },
                 "not a MIDI file"},
        BadInput{"Truncated",
                 [](const TempFolder& folder)
                 { return renderOf(folder, cutAfter(kGoodMidi, kGoodMidi.size() - 5)); },
                 "truncated"},
        BadInput{"RepairRefusedWhenStrict",
                 [](const TempFolder& folder)
                 {
                     Bytes midi = kGoodMidi;
                     // The index is 14 header bytes, 4 for the track's tag and 3 higher length
                     // bytes: 14 + 4 + 3 = 21. The length drops from 13 to 5 while the events
                     // stay, and byte 18 in the message is where the length field starts.
                     midi[21] = 5; // the track's length, low byte
                     FailingRun run = renderOf(folder, midi);
                     // The option goes in front of the two paths; run.named was set by renderOf
                     // and still names the input.
                     run.arguments.insert(run.arguments.begin(), "--strict");
                     return run;
                 },
                 "track 1: its chunk declares 5 bytes, its events take 13 (byte 18)"},
        BadInput{"TrackEndsMidEvent",
                 [](const TempFolder& folder) {
                     // A note-on with its key but no velocity, and no end of track after it: the
                     // chunk's length is right, yet the event lacks its last byte.
                     return renderOf(folder, midiFile(0, 480, {TrackBytes().event(0, {0x90, 60})}));
                 },
                 "track 1: the track ends in the middle of an event"},
        BadInput{"AbsurdTempo",
                 [](const TempFolder& folder)
                 {
                     // With 480 ticks to the quarter, tick 960 is two quarters into the piece. The
                     // message has to give the tick as well as the value, so the tempo is not
                     // placed at 0, where a wrong tick could go unnoticed.
                     return renderOf(folder, midiFile(1, 480,
                                                      {TrackBytes().tempo(960, 0).endOfTrack(),
                                                       TrackBytes().endOfTrack()}));
                 },
                 "a tempo of 0 microseconds per quarter note at tick 960"},
        BadInput{"MissingPlugin",
                 [](const TempFolder& folder)
                 { return withPlugin(folder, folder.path("absent.so")); },
                 "cannot load the library"},
        BadInput{"PluginNotALibrary",
                 [](const TempFolder& folder) {
                     // write returns the path of the new file, which serves as the plug-in. The
                     // file exists and can be read but is no shared library, unlike the absent one
                     // in the row before; both end in the same message.
                     return withPlugin(folder, folder.write("text.so", {'h', 'i', '\n'}));
                 },
                 "cannot load the library"},
        BadInput{"PluginWithoutEntry",
                 [](const TempFolder& folder) { return withPlugin(folder, NO_ENTRY_PLUGIN_PATH); },
                 "not a VST 2.4 plug-in"},
        BadInput{"EntryReturnsNull",
                 [](const TempFolder& folder)
                 { return withPlugin(folder, NULL_ENTRY_PLUGIN_PATH); },
                 "the plug-in's entry returned no instance"},
        BadInput{"PluginWithoutOutputs",
                 [](const TempFolder& folder)
                 { return withPlugin(folder, NO_OUTPUTS_PLUGIN_PATH); },
                 "the plug-in has no outputs"},
        BadInput{"OutputFolderMissing",
                 [](const TempFolder& folder)
                 { return toOutput(folder, folder.path("absent/out.wav")); },
                 "cannot write: there is no folder "},
        BadInput{"OutputIsAFolder",
                 [](const TempFolder& folder)
                 {
                     // The directory is part of the listing taken before the run, so it also has
                     // to be there afterwards.
                     std::filesystem::create_directory(folder.path("out.wav"));
                     return toOutput(folder, folder.path("out.wav"));
                 },
                 "cannot write: it is a directory"},
        // Only the first bytes are read: the rest would never end.
        BadInput{"InputThatNeverEnds",
                 [](const TempFolder& folder) {
                     return FailingRun{{"/dev/zero", folder.path("out.wav")}, "/dev/zero"};
                 },
                 "not a MIDI file"},
        BadInput{"InputLargerThanAnyMidiFile",
                 [](const TempFolder& folder)
                 {
                     FailingRun run = renderOf(folder, kGoodMidi);
                     // Grows the good file to 65 MiB (65 << 20 = 68157440 bytes), one MiB past the
                     // limit. The start stays a valid header, so the refusal has to come from the
                     // size and not from the first bytes.
                     std::filesystem::resize_file(run.named, std::uintmax_t{65} << 20);
                     return run;
                 },
                 "larger than 64 MiB, more than a MIDI file holds; not read further"},
        // A line end and an escape sequence in a name are shown escaped, in one line.
        BadInput{"NameWithControlCharacters",
                 [](const TempFolder& folder)
                 {
                     // The folder in this path is never created, so the run fails as in
                     // OutputFolderMissing, but with a line feed and an escape byte in the name to
                     // print.
                     FailingRun run = toOutput(folder, folder.path("a\nb\x1b[31m/out.wav"));
                     // toOutput put the raw path here. The message shows the two control
                     // characters as the visible text \n and \x1b, and a raw line feed would also
                     // split the message and break the check for one line.
                     run.named = folder.path("a\\nb\\x1b[31m/out.wav");
                     return run;
                 },
                 "cannot write: there is no folder "}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.what; });

// Plug-ins that fail a render half-way (the WAV file's header and some blocks written) or before
// it starts, in every way a process can end.
const BadInput kPluginFaults[] = {
    BadInput{"PluginExitsAsItIsLoaded",
             [](const TempFolder& folder) { return withPlugin(folder, FAKE_EXITS_ON_LOAD_PATH); },
             "the plug-in ended the render with exit status 0"},
    BadInput{"PluginExitsMidRender",
             [](const TempFolder& folder)
             { return withPlugin(folder, FAKE_EXITS_MID_RENDER_PATH); },
             "the plug-in ended the render with exit status 0"},
    BadInput{"PluginCrashes",
             [](const TempFolder& folder) { return withPlugin(folder, FAKE_CRASHES_PATH); },
             "the render ended by signal 11 (Segmentation fault)"},
    BadInput{"PluginAborts",
             [](const TempFolder& folder) { return withPlugin(folder, FAKE_ABORTS_PATH); },
             "the render ended by signal 6 (Aborted)"},
    // Every block is rendered by then: only the plug-in's unloading is left.
    BadInput{"PluginCrashesAsItIsUnloaded",
             [](const TempFolder& folder)
             { return withPlugin(folder, FAKE_CRASHES_ON_UNLOAD_PATH); },
             "the render ended by signal 11 (Segmentation fault)"},
    BadInput{"PluginChangesItsOutputsMidRender",
             [](const TempFolder& folder)
             { return withPlugin(folder, FAKE_OUTPUTS_CHANGE_MID_RENDER_PATH); },
             "the plug-in changed its outputs from 2 to 1 during the render"},
};

INSTANTIATE_TEST_SUITE_P(PluginFaults, RenderToolRefuses, ::testing::ValuesIn(kPluginFaults),
                         [](const ::testing::TestParamInfo<BadInput>& info)
                         { return info.param.what; });
// The same faults again, now over an existing out.wav. The BadInputs table is not reused here: its
// OutputIsAFolder row makes out.wav a directory, and the older file could not be written there.
// Deriving from RenderToolRefuses shares its folder and parameter type but not its tests, hence a
// second instantiation.
INSTANTIATE_TEST_SUITE_P(PluginFaults, RenderToolFailsOverAnOlderFile,
                         ::testing::ValuesIn(kPluginFaults),
                         [](const ::testing::TestParamInfo<BadInput>& info)
                         { return info.param.what; });

// Limits the shell sets (ulimit) that a render reaches half-way.
struct LimitReached
{
    const char* what;
    // Shell text that runs ahead of the tool. Limits set there are inherited by the tool, while
    // the test's own process keeps its limits.
    const char* setup;
    std::vector<std::string> options;
    const char* named; // "OUT" for the WAV file, else the plug-in
    const char* problem;
};

void PrintTo(const LimitReached& limit, std::ostream* out)
{
    *out << limit.what;
}

class RenderToolUnderALimit : public ::testing::TestWithParam<LimitReached>
{
};

TEST_P(RenderToolUnderALimit, FailsWithOneLineAndLeavesTheOlderFile)
{
    TempFolder folder;
    const std::string input = folder.write("in.mid", kGoodMidi);
    const std::string output = folder.write("out.wav", {'o', 'l', 'd'});
    std::vector<std::string> arguments = GetParam().options;
    // The options come first and the two files last, for example --block 1 --tail 3600 in.mid
    // out.wav.
    arguments.insert(arguments.end(), {input, output});
    const ToolResult result = runToolInShell(GetParam().setup, arguments, "", folder);

    EXPECT_EQ(result.exitCode, kExitFailure);
    const std::vector<std::string> lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    // The conversion to std::string makes this a comparison of text; two const char pointers would
    // be compared by address. A row with "OUT" expects the path of the WAV file, and another value
    // is taken as it stands.
    const std::string named = std::string(GetParam().named) == "OUT" ? output : GetParam().named;
    EXPECT_THAT(lines[0], StartsWith("quelbor-render: " + named + ": "));
    EXPECT_THAT(lines[0], HasSubstr(GetParam().problem));
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "out.wav"));
    EXPECT_EQ(contentsOf(output), "old");
}

// FileSize expects the text of a failed write (EFBIG). By default the kernel also sends SIGXFSZ,
// which would end the process before it could report that. CpuTime sets the soft limit alone, with
// -S: passing the soft limit brings SIGXCPU, the signal 24 in the message, whereas a hard limit of
// the same second would bring SIGKILL. One frame a call over a tail of 3600 seconds uses up that
// second long before the render is done.
INSTANTIATE_TEST_SUITE_P(
    Limits, RenderToolUnderALimit,
    ::testing::Values(
        // 64 blocks of 512 or 1024 bytes, whichever the shell counts: less than the render.
        LimitReached{"FileSize", "ulimit -f 64;", {}, "OUT", "cannot write: File too large"},
        // A render of an hour, one frame a call.
        LimitReached{"CpuTime",
                     "ulimit -S -t 1;",
                     {"--plugin", FAKE_EXACT_PATH, "--block", "1", "--tail", "3600"},
                     FAKE_EXACT_PATH,
                     "the render ended by signal 24 (CPU time limit exceeded)"}),
    [](const ::testing::TestParamInfo<LimitReached>& info) { return info.param.what; });

TEST(RenderToolFailure, LeavesAnOlderOutputFileAsItWas)
{
    TempFolder folder;
    const Bytes older{'o', 'l', 'd'};
    const std::string output = folder.write("out.wav", older);
    // Keeps 30 of the 35 bytes, so the track breaks off inside its note-off event.
    const std::string input = folder.write("in.mid", cutAfter(kGoodMidi, 30));
    const ToolResult result = runTool({input, output}, folder);
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "out.wav"));
    EXPECT_EQ(std::filesystem::file_size(output), older.size());
}

// Whatever ends a render half-way, Ctrl-C, a closed terminal, kill with any signal that ends a
// program, SIGKILL included, leaves no file, and an older file as it was; the tool ends by that
// signal, as its caller expects.
TEST(RenderToolFailure, LeavesNoFileWhenInterrupted)
{
    // SIGQUIT would leave a core file, as the user's limit allows.
    const rlimit noCoreFile{0, 0};
    // Resource limits pass to child processes, so this has to come before the tool is started. It
    // lowers the hard limit too, which an unprivileged process cannot raise again: the limit holds
    // for the rest of this test program.
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCoreFile), 0);
    TempFolder logFolder;
    // The log has a folder of its own, as it would otherwise show up in the listings of the
    // render's folder.
    const std::string log = logFolder.path("calls.log");
    // Child processes inherit the environment, so setting it once here reaches the plug-in in each
    // render started below.
    setenv("QUELBOR_FAKE_PLUGIN_LOG", log.c_str(), 1);
    const std::string older = "an older render";
    for (const bool olderFile : {false, true})
    {
        // Twelve signals, with and without an older file, make 24 renders. SIGKILL cannot be
        // caught, so that round cannot pass through a cleanup handler in the signalled process
        // alone.
        for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGKILL})
        {
            TempFolder folder;
            const std::string input = folder.write("in.mid", kGoodMidi);
            if (olderFile)
                folder.write("out.wav", Bytes(older.begin(), older.end()));
            const std::vector<std::string> before = folder.files();
            RunningTool tool({"--plugin", FAKE_PAUSES_PATH, input, folder.path("out.wav")}, folder);
            // Signalling earlier could hit the tool before it has begun to write, and the round
            // would then pass without testing a half-finished render.
            ASSERT_TRUE(waitUntilHanging(log)) << "signal " << signal;
            tool.sendSignal(signal);
            const ToolResult result = tool.finish();
            // Must come before the next round: waitUntilHanging would find the old entry and the
            // signal would be sent too early.
            std::filesystem::remove(log);
            // Checks that the process was ended by the signal itself. Catching it and exiting with
            // a code such as 128 plus its number would not do.
            EXPECT_EQ(result.signal, signal) << result.err;
            EXPECT_EQ(folder.files(), before) << "signal " << signal;
            if (olderFile)
            {
                EXPECT_EQ(contentsOf(folder.path("out.wav")), older) << "signal " << signal;
            }
        }
    }
    // The variable belongs to the whole test process, so tools started by later tests would
    // inherit it.
    unsetenv("QUELBOR_FAKE_PLUGIN_LOG");
}

// A signal ignored when the tool starts stays ignored, as nohup ignores SIGHUP and a shell
// SIGINT and SIGQUIT for a job in the background: the render goes on to its end. The plug-in
// sends the tool the signal mid-render; the shell names the tool's process, its own after exec.
TEST(RenderToolFailure, RendersOnThroughSignalsIgnoredAtStart)
{
    // Each signal is needed in two forms: its number for the plug-in's variable and its name for
    // the shell's trap.
    const std::pair<int, const char*> kIgnored[] = {
        {SIGHUP, "HUP"}, {SIGINT, "INT"}, {SIGQUIT, "QUIT"}};
    for (const auto& [signal, name] : kIgnored)
    {
        TempFolder folder;
        const std::string input = folder.write("in.mid", kGoodMidi);
        // Passed as decimal text, such as "1" for SIGHUP.
        setenv("QUELBOR_FAKE_PLUGIN_SIGNAL", std::to_string(signal).c_str(), 1);
        // For SIGHUP the setup starts with trap '' HUP. An ignored signal stays ignored across
        // exec, whereas a trap with a command would be reset to the default. The process id can
        // only be filled in by the shell, as $$, because it is not known here before the shell
        // runs; exec keeps it, so it is the tool's id as well.
        const ToolResult result = runToolInShell(
            std::string("trap '' ") + name +
                "; QUELBOR_FAKE_PLUGIN_SIGNAL_TO=$$; export QUELBOR_FAKE_PLUGIN_SIGNAL_TO;",
            {"--plugin", FAKE_RAISES_PATH, input, folder.path("out.wav")}, "", folder);
        EXPECT_EQ(result.exitCode, kExitSuccess) << name << ": " << result.err;
        // Here out.wav must exist, the opposite of the interrupted renders. The outer parentheses
        // keep the comma between the braces from splitting the macro's arguments.
        EXPECT_EQ(folder.files(), (std::vector<std::string>{"in.mid", "out.wav"})) << name;
    }
    unsetenv("QUELBOR_FAKE_PLUGIN_SIGNAL");
}

// On a terminal, an interrupt ends the progress bar's line, so that the shell's prompt starts on
// a line of its own. The bar appears after about a second of rendering.
TEST(RenderToolFailure, EndsTheProgressLineWhenInterruptedOnATerminal)
{
    TempFolder folder;
    const std::string input = folder.write("in.mid", kGoodMidi);
    Redirections terminal;
    // The tool's output goes to a terminal instead of a pipe, which is the condition for the
    // progress bar this test is about.
    terminal.onTerminal = true;
    // One frame a call and an hour of tail keep the render going well past the moment the bar
    // appears, so it cannot finish before the signal.
    RunningTool tool({"--block", "1", "--tail", "3600", "--format", "16", input, "out.wav"}, folder,
                     terminal);
    // A percent sign shows that the bar has been drawn. An interrupt before that would leave no
    // line to end, and the checks on the output would fail.
    ASSERT_TRUE(tool.waitForTerminalText("%"));
    tool.sendSignal(SIGINT);
    const ToolResult result = tool.finish();
    EXPECT_EQ(result.signal, SIGINT);
    // The bar starts with a carriage return, which puts it at the start of the terminal's line.
    EXPECT_THAT(result.out, StartsWith("\r["));
    EXPECT_THAT(result.out, EndsWith("%\r\n")); // the terminal shows a line end as \r\n
    EXPECT_THAT(folder.files(), ElementsAre("in.mid"));
}

struct BadUsage
{
    // Names the test as in the other tables: letters, digits and underscores only, without
    // repeats.
    const char* what;
    std::vector<std::string> arguments; // "IN" and "OUT" stand for the test's files
    const char* problem;
};

void PrintTo(const BadUsage& usage, std::ostream* out)
{
    *out << usage.what;
}

class RenderToolRejectsUsage : public ::testing::TestWithParam<BadUsage>
{
};

TEST_P(RenderToolRejectsUsage, WithExitCode2AndOneLine)
{
    TempFolder folder;
    const std::string input = folder.write("in.mid", kGoodMidi);
    // Puts the real paths in place of "IN" and "OUT", which lets the table be written as plain
    // lists although the folder differs for each test.
    const std::vector<std::string> arguments =
        withFiles(GetParam().arguments, input, folder.path("out.wav"));
    const ToolResult result = runTool(arguments, folder);

    // Wrong usage has a code of its own, apart from the kExitFailure of a run that fails, so a
    // caller can tell the two kinds of error apart.
    EXPECT_EQ(result.exitCode, kExitUsage);
    EXPECT_THAT(result.out, IsEmpty());
    const std::vector<std::string> lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_THAT(lines[0], StartsWith("quelbor-render: "));
    EXPECT_THAT(lines[0], HasSubstr(GetParam().problem));
    // The input is valid and OUT could be written, so a tool that began its work before checking
    // the arguments would leave a file here.
    EXPECT_THAT(folder.files(), ElementsAre("in.mid"));
}

// Number limits are tried one step outside the range: 999 and 768001 for a rate from 1000 to
// 768000, 65537 for a block, 3601 for the tail. "nan" needs its own row because comparisons with
// NaN are false, so a test for "below 0 or above 3600" would let it through. For a list of blocks
// the message names the item at fault: "1,0" gives "--compare-blocks 0" and "1,64k" gives "64k",
// while a list with an empty item is quoted whole. The forms with an equals sign expect the same
// text as those with a separate value.
INSTANTIATE_TEST_SUITE_P(
    BadUsages, RenderToolRejectsUsage,
    ::testing::Values(
        BadUsage{"NoFiles", {}, "expected an input MIDI file and an output WAV file"},
        BadUsage{"OneFile", {"IN"}, "expected an input MIDI file"},
        BadUsage{"ThreeFiles", {"IN", "OUT", "OUT"}, "expected an input MIDI file"},
        BadUsage{"UnknownOption", {"--loud", "IN", "OUT"}, "unknown option --loud"},
        BadUsage{"UnknownOptionWithValue", {"--loud=3", "IN", "OUT"}, "unknown option --loud"},
        BadUsage{"UnknownShortOption", {"-x", "IN", "OUT"}, "unknown option -x"},
        BadUsage{"ValueForAFlag", {"--quiet=1", "IN", "OUT"}, "--quiet takes no value"},
        BadUsage{"MissingValue", {"IN", "OUT", "--rate"}, "--rate needs a value"},
        BadUsage{"RateZero",
                 {"--rate", "0", "IN", "OUT"},
                 "--rate 0: expected a whole number from 1000 to 768000"},
        BadUsage{"RateTooLow", {"--rate", "999", "IN", "OUT"}, "--rate 999"},
        BadUsage{"RateTooLowAfterAnEqualsSign",
                 {"--rate=999", "IN", "OUT"},
                 "--rate 999: expected a whole number from 1000 to 768000"},
        BadUsage{"RateTooHigh", {"--rate", "768001", "IN", "OUT"}, "--rate 768001"},
        BadUsage{"RateNotANumber", {"--rate", "44.1k", "IN", "OUT"}, "--rate 44.1k"},
        BadUsage{"BlockZero",
                 {"--block", "0", "IN", "OUT"},
                 "--block 0: expected a whole number from 1 to 65536"},
        BadUsage{"BlockTooLarge", {"--block", "65537", "IN", "OUT"}, "--block 65537"},
        BadUsage{"TailNegative",
                 {"--tail", "-1", "IN", "OUT"},
                 "--tail -1: expected seconds from 0 to 3600"},
        BadUsage{"TailTooLong", {"--tail", "3601", "IN", "OUT"}, "--tail 3601"},
        BadUsage{"TailNotANumber", {"--tail", "nan", "IN", "OUT"}, "--tail nan"},
        BadUsage{"EmptyPluginPath",
                 {"--plugin", "", "IN", "OUT"},
                 "--plugin needs a path; an empty one names no file"},
        BadUsage{"UnknownFormat",
                 {"--format", "8", "IN", "OUT"},
                 "--format 8: expected float, 16 or 24"},
        BadUsage{"InfoWithFiles", {"--info", "IN"}, "--info takes no files"},
        BadUsage{"CompareEmptyList",
                 {"--compare-blocks", "", "IN"},
                 "--compare-blocks : expected two or more block sizes separated by "
                 "commas, such as 1,64,512,4096"},
        BadUsage{"CompareOneSize", {"--compare-blocks", "512", "IN"}, "two or more"},
        BadUsage{"CompareEmptyItem",
                 {"--compare-blocks", "1,,64", "IN"},
                 "--compare-blocks 1,,64: expected two or more"},
        BadUsage{"CompareSizeZero",
                 {"--compare-blocks", "1,0", "IN"},
                 "--compare-blocks 0: expected a whole number from 1 to 65536"},
        BadUsage{"CompareSizeTooLarge",
                 {"--compare-blocks", "64,65537", "IN"},
                 "--compare-blocks 65537: expected a whole number from 1 to 65536"},
        BadUsage{
            "CompareSizeNotANumber", {"--compare-blocks", "1,64k", "IN"}, "--compare-blocks 64k"},
        BadUsage{
            "CompareMissingList", {"IN", "--compare-blocks"}, "--compare-blocks needs a value"},
        BadUsage{"CompareWithOutput",
                 {"--compare-blocks", "1,64", "IN", "OUT"},
                 "--compare-blocks takes one file: the input MIDI file"},
        BadUsage{
            "CompareWithoutInput", {"--compare-blocks", "1,64"}, "--compare-blocks takes one file"},
        BadUsage{"CompareWithBlock",
                 {"--compare-blocks", "1,64", "--block", "64", "IN"},
                 "--block does not go with --compare-blocks"},
        BadUsage{"CompareSizeZeroAfterAnEqualsSign",
                 {"--compare-blocks=1,0", "IN"},
                 "--compare-blocks 0: expected a whole number from 1 to 65536"},
        BadUsage{"CompareWithFormat",
                 {"--compare-blocks", "1,64", "--format", "16", "IN"},
                 "--format does not go with --compare-blocks"},
        BadUsage{"ProbeWithoutFile", {"--write-probe"}, "--write-probe takes one file"},
        BadUsage{"ProbeWithTwoFiles", {"--write-probe", "IN", "OUT"}, "--write-probe takes one"},
        BadUsage{"ProbeWithRate",
                 {"--write-probe", "--rate", "48000", "OUT"},
                 "--rate does not go with --write-probe"},
        BadUsage{"HostCheckWithoutRecording",
                 {"--check-host"},
                 "--check-host takes a recording (a WAV file) and, after it, the MIDI file it "
                 "plays, the probe when none is given"},
        BadUsage{
            "HostCheckWithThreeFiles", {"--check-host", "IN", "OUT", "IN"}, "--check-host takes"},
        BadUsage{"HostCheckWithRate",
                 {"--check-host", "--rate", "48000", "IN"},
                 "--rate does not go with --check-host: the recording's rate is used"},
        BadUsage{"HostCheckWithBlock",
                 {"--check-host", "--block", "64", "IN"},
                 "--block does not go with --check-host"},
        BadUsage{"HostCheckWithCheckTiming",
                 {"--check-host", "--check-timing", "IN"},
                 "--check-timing does not go with --check-host"}),
    [](const ::testing::TestParamInfo<BadUsage>& info) { return info.param.what; });
} // namespace
