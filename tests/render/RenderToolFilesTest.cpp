// quelbor-render and the files a user names: it writes what it was asked to write, the way cp
// and sox would, and nothing else: never over its input, never replacing a device, a FIFO or a
// symbolic link, and "-" for the standard streams.
#include "ToolRun.h"
#include "WavRead.h"
#include "tests/support/MidiFileBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace
{
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Runs the render program as a separate process in temporary folders and checks its exit code, its
// messages, the bytes it wrote and the names left behind. A one-note MIDI file goes into command
// lines built by renderArguments, and referenceWav renders the same note to an ordinary file, so
// that FIFOs, links, mounts and standard streams can be compared with it byte for byte. The
// parameterised suites keep their cases in small structs whose `what` names the test. Tests that
// change owners or mount file systems skip themselves where they lack the rights.
const Bytes kMidi = midiFile(
    0, 480, {TrackBytes().event(0, {0x90, 69, 100}).event(480, {0x80, 69, 0}).endOfTrack()});
// Keeps renders short and their length known: the note lasts 480 ticks at 480 per quarter note,
// 0.5 s at MIDI's default tempo of 120 quarter notes a minute, and 0.1 s of tail makes 0.6 s, or
// 26460 frames at 44100 Hz. Changing the note or the tail changes the frame and byte counts
// spelled out in later tests.
const std::vector<std::string> kShortRender{"--tail", "0.1"};

// Puts the short tail first, then the test's own options, then the two file operands. Either
// operand may be "-" for a standard stream.
std::vector<std::string> renderArguments(const std::string& input, const std::string& output,
                                         const std::vector<std::string>& options = {})
{
    std::vector<std::string> arguments = kShortRender;
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {input, output});
    return arguments;
}

// What the tool writes to a regular file for kMidi with `options`: the bytes every other output
// must get.
std::string referenceWav(const std::vector<std::string>& options = {})
{
    // A folder of its own keeps the reference files out of the listings that the calling test
    // checks. Each call is a full render, so tests that loop over several outputs call this once,
    // before the loop.
    TempFolder folder;
    const std::string output = folder.path("reference.wav");
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), output, options), folder);
    // EXPECT, not ASSERT: GoogleTest's ASSERT macros return without a value, which a function
    // returning a string cannot do. After a failed render the caller still gets whatever can be
    // read, and its own comparison goes on.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return contentsOf(output);
}

// One way of naming the input file as the output. The cases differ in whether comparing path
// strings, resolving links or comparing file identity is needed to notice that both are one file.
struct InputAsOutput
{
    // Used as the suffix of the test's name, so it must be unique in the suite and made of letters
    // and digits.
    const char* what;
    // Makes the output's name (or "-") in a folder that holds in.mid, and the redirections.
    std::function<std::string(const TempFolder&, Redirections&)> outputFor;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it, a failure would show the parameter as raw bytes.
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
    // Listed after outputFor has run, since that may add a link to the folder; the later
    // comparison then shows what the tool itself added or removed.
    const std::vector<std::string> before = folder.files();
    const ToolResult result = runTool(renderArguments(input, output), folder, redirections);

    EXPECT_EQ(result.exitCode, kExitUsage);
    const std::vector<std::string> lines = linesOf(result.err);
    // Stops the test here unless there is exactly one line, because lines[0] below would otherwise
    // read past the end of an empty vector.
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
                                        // A hard link has nothing to resolve: both names are equal
                                        // entries for one inode. The tool can tell that they are
                                        // the same file by device and inode, not by any form of
                                        // the path.
                                        std::filesystem::create_hard_link(folder.path("in.mid"),
                                                                          folder.path("link.mid"));
                                        return folder.path("link.mid");
                                    }},
                      InputAsOutput{"SymbolicLink",
                                    [](const TempFolder& folder, Redirections&)
                                    {
                                        // The target is relative, so the system resolves it from
                                        // the folder that holds the link. The .wav name gives no
                                        // hint that a MIDI file lies behind it.
                                        std::filesystem::create_symlink("in.mid",
                                                                        folder.path("alias.wav"));
                                        return folder.path("alias.wav");
                                    }},
                      InputAsOutput{"StandardOutputAppendedToIt",
                                    [](const TempFolder& folder, Redirections& redirections)
                                    {
                                        // Here the output has no path at all: the tool sees just
                                        // an open descriptor and has to recognise the input behind
                                        // it. Appending matters, since truncating the file on
                                        // opening would destroy the input before the tool had
                                        // started.
                                        redirections.stdoutAppendTo = folder.path("in.mid");
                                        return std::string("-");
                                    }}),
    [](const ::testing::TestParamInfo<InputAsOutput>& info) { return info.param.what; });

// Uses lstat so that a symbolic link put in the FIFO's place is not followed and taken for the
// FIFO. A missing file gives false.
bool isFifo(const std::string& path)
{
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// As isFifo, it looks at the name itself: a regular file or a link that took the device's place
// gives false.
bool isCharacterDevice(const std::string& path)
{
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// The samples reach the disk before the file takes its name, and the name after it, so that a
// machine that stops at any moment leaves the older file or the whole new one: the calls that
// flush and name files, in the order the tool makes them, for a new file and one replaced.
TEST(RenderToolOutput, FlushesTheSamplesBeforeTheFileTakesItsName)
{
    const std::pair<bool, std::vector<std::string>> kOrders[] = {
        {false, {"fsync", "linkat", "fsync"}},
        {true, {"fsync", "linkat", "renameat", "fsync"}},
    };
    for (const auto& [replacing, calls] : kOrders)
    {
        TempFolder folder;
        const std::string input = folder.write("in.mid", kMidi);
        const std::string output = folder.path("out.wav");
        if (replacing)
            folder.write("out.wav", Bytes{'o', 'l', 'd'});
        const std::string log = folder.path("calls.log");
        const PlainLink preloaded(FILE_CALL_LOG_PATH);
        setenv("QUELBOR_FILE_CALL_LOG", log.c_str(), 1);
        setenv("LD_PRELOAD", preloaded.path().c_str(), 1);
        const ToolResult result = runTool(renderArguments(input, output), folder);
        unsetenv("LD_PRELOAD");
        unsetenv("QUELBOR_FILE_CALL_LOG");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(linesOf(contentsOf(log)), calls) << (replacing ? "replacing" : "new");
    }
}

TEST(RenderToolOutput, WritesAFifoAsItIsAndLeavesItAFifo)
{
    TempFolder folder;
    const std::string fifo = folder.path("out.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Started before the tool because opening a FIFO for writing normally waits until someone
    // opens it for reading, and runTool returns only with the tool's result. Without this thread
    // both sides would wait for ever.
    std::thread reader([&] { received = contentsOf(fifo); });
    const ToolResult result = runTool(renderArguments(folder.write("in.mid", kMidi), fifo), folder);
    // Joined before `received` is read below: the join is what makes the thread's write to the
    // string visible here without a data race.
    reader.join();

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(isFifo(fifo));
    // Equal bytes also mean that the header was right when first sent, as a FIFO cannot be rewound
    // to fill in sizes once the length is known.
    EXPECT_EQ(received, referenceWav());
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "out.wav"));
}

// As root, a null device of the test's own, so that a regression cannot replace the system's.
TEST(RenderToolOutput, WritesADeviceAsItIsAndLeavesItADevice)
{
    TempFolder folder;
    std::string device = "/dev/null";
    // An ordinary user has no right to replace an entry in /dev, so the system's own null device
    // will do for them. Root could, hence the private node.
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
    // Reading a null device gives end of file at once. Any text here would mean that a regular
    // file now stands under the name.
    EXPECT_EQ(contentsOf(device), "");
}

TEST(RenderToolOutput, WritesTheTargetOfASymbolicLinkAndKeepsTheLink)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.path("wavs"));
    folder.write("wavs/old.wav", {'o', 'l', 'd'});
    // Two links, one to an existing file and one whose target is still missing. Writing through
    // the second has to create wavs/new.wav, not a regular file in place of the link.
    std::filesystem::create_symlink("wavs/old.wav", folder.path("out.wav"));
    std::filesystem::create_symlink("wavs/new.wav", folder.path("dangling.wav"));
    const std::string input = folder.write("in.mid", kMidi);
    const std::string expected = referenceWav();

    for (const char* link : {"out.wav", "dangling.wav"})
    {
        const ToolResult result = runTool(renderArguments(input, folder.path(link)), folder);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // is_symlink examines the name without following it, whereas contentsOf on the next line
        // reads through the link. Together they show that the data reached the target and the link
        // survived.
        EXPECT_TRUE(std::filesystem::is_symlink(folder.path(link))) << link;
        EXPECT_EQ(contentsOf(folder.path(link)), expected) << link;
    }
    EXPECT_EQ(std::filesystem::read_symlink(folder.path("out.wav")), "wavs/old.wav");
    EXPECT_EQ(std::filesystem::read_symlink(folder.path("dangling.wav")), "wavs/new.wav");
    // The top folder and wavs are listed separately, because files() names wavs without what is in
    // it. A temporary file left in either one would show up as an extra name.
    EXPECT_THAT(folder.files(), ElementsAre("dangling.wav", "in.mid", "out.wav", "wavs"));
    EXPECT_THAT(TempFolder::filesIn(folder.path("wavs")), ElementsAre("new.wav", "old.wav"));
}

// The plug-in, the default plug-in and the program itself are files the render is made with:
// refused as the output, as the input is.
struct NeededFile
{
    const char* what;
    // What the message calls the file, placed between "is" and the path: "the plug-in" or "this
    // program".
    const char* problem;
    // Makes the files in `bin` of the test's folder; the program to run, the arguments (in.mid
    // in the folder), and the file that must stay as it was.
    std::function<void(const TempFolder&, std::string&, std::vector<std::string>&, std::string&)>
        prepare;
};

void PrintTo(const NeededFile& needed, std::ostream* out)
{
    *out << needed.what;
}

class RenderToolOverAFileItNeeds : public ::testing::TestWithParam<NeededFile>
{
};

TEST_P(RenderToolOverAFileItNeeds, RefusesWithExitCode2AndLeavesItAsItWas)
{
    TempFolder folder;
    const std::string input = folder.write("in.mid", kMidi);
    // The built tool, unless prepare puts a copy in its place. The case that gives --plugin leaves
    // this as it is.
    std::string program = QUELBOR_RENDER_PATH;
    std::vector<std::string> arguments;
    std::string needed;
    // Must come before the operands are added: prepare may assign the whole vector, which would
    // drop anything pushed earlier.
    GetParam().prepare(folder, program, arguments, needed);
    arguments.push_back(input);
    arguments.push_back(needed);
    // Read after prepare, which is what creates the file. The content is a binary, so the string
    // is compared whole and not as text.
    const std::string before = contentsOf(needed);
    const ToolResult result = RunningTool(arguments, folder, {}, program).finish();

    EXPECT_EQ(result.exitCode, kExitUsage);
    const std::vector<std::string> lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    // The path appears twice, first as the output the user named and then as the file the render
    // needs. They read the same here because the test passes one spelling for both.
    EXPECT_THAT(lines[0], StartsWith("quelbor-render: " + needed + " is " + GetParam().problem +
                                     " " + needed + "; the WAV file needs another name"));
    EXPECT_EQ(contentsOf(needed), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RenderToolOverAFileItNeeds,
    ::testing::Values(NeededFile{"ThePluginGiven", "the plug-in",
                                 [](const TempFolder& folder, std::string&,
                                    std::vector<std::string>& arguments, std::string& needed)
                                 {
                                     // The copied plug-in is given both as --plugin and, later, as
                                     // the output, so the conflict is between two arguments of one
                                     // command line.
                                     needed = folder.path("instrument.so");
                                     std::filesystem::copy_file(FAKE_EXACT_PATH, needed);
                                     arguments = {"--plugin", needed};
                                 }},
                      NeededFile{"TheDefaultPlugin", "the plug-in",
                                 [](const TempFolder& folder, std::string& program,
                                    std::vector<std::string>&, std::string& needed)
                                 {
                                     // No --plugin is passed, so the output clashes with a file
                                     // that the command line never mentions as a plug-in: the
                                     // Quelbor.so beside the program being run.
                                     program = copyOfTheTool(folder);
                                     needed = folder.path("bin/Quelbor.so");
                                 }},
                      NeededFile{"TheProgram", "this program",
                                 [](const TempFolder& folder, std::string& program,
                                    std::vector<std::string>&, std::string& needed)
                                 {
                                     program = copyOfTheTool(folder);
                                     // The output is the very file that is being executed, so the
                                     // program has to compare the output with its own executable
                                     // as well as with its arguments.
                                     needed = program;
                                 }}),
    [](const ::testing::TestParamInfo<NeededFile>& info) { return info.param.what; });

// The user the tool runs as in the tests of permissions. The same number also serves as the group
// when files are handed to that user.
constexpr uid_t kNobody = 65534;
// Users without a name, whose files root makes.
constexpr uid_t kOtherUser = 12345;
// Differs from kOtherUser, so that a test which checks both would notice the user and the group
// being swapped.
constexpr gid_t kOtherGroup = 12346;

struct stat statusOf(const std::string& path)
{
    // stat follows symbolic links, unlike the lstat in isFifo. On failure the test is marked as
    // failed and the zeroed struct is returned, so callers never read uninitialised fields.
    struct stat status = {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
}

// As cp, sox and the shell refuse it, for the owner of the file.
TEST(RenderToolOutput, RefusesAWriteProtectedFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "runs the tool as another user, which needs root";
    TempFolder folder;
    const std::string input = folder.write("in.mid", kMidi);
    const std::string output = folder.write("out.wav", {'o', 'l', 'd'});
    // The folder is given to the same user as the file, so that user may create and rename files
    // in it. The mode of the file alone is then the reason for the refusal; a rename over it would
    // have worked.
    ASSERT_EQ(chown(folder.path("").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(output.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(output.c_str(), 0444), 0);
    const ToolResult result = runToolAs(kNobody, renderArguments(input, output), folder);

    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_THAT(linesOf(result.err),
                ElementsAre("quelbor-render: " + output +
                            ": cannot write: Permission denied (the file is write-protected)"));
    EXPECT_EQ(contentsOf(output), "old");
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "out.wav"));
}

// Root may write any file, as with cp: a write-protected file is replaced, and stays so.
TEST(RenderToolOutput, ReplacesAWriteProtectedFileAsRoot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "root's own rule";
    TempFolder folder;
    const std::string output = folder.write("out.wav", {'o', 'l', 'd'});
    ASSERT_EQ(chmod(output.c_str(), 0444), 0);
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), output), folder);
    EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
    EXPECT_EQ(contentsOf(output), referenceWav());
    // The mask keeps the permission, set-user-ID, set-group-ID and sticky bits and drops the file
    // type, which st_mode also holds.
    EXPECT_EQ(statusOf(output).st_mode & 07777, 0444u);
}

// A new file in a folder that takes none is refused before the render, with the folder as the
// cause.
TEST(RenderToolOutput, RefusesANewFileInAFolderThatTakesNone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "runs the tool as another user, which needs root";
    TempFolder folder;
    const std::string input = folder.write("in.mid", kMidi);
    // Lets the other user enter the folder to reach the input and wavs. Without search permission
    // here, the tool would fail for a different reason from the one tested.
    ASSERT_EQ(chmod(folder.path("").c_str(), 0755), 0);
    const std::string wavs = folder.path("wavs");
    std::filesystem::create_directory(wavs);
    ASSERT_EQ(chown(wavs.c_str(), kNobody, kNobody), 0);
    // The owner may list and enter the folder but not create a name in it. Owning it does not
    // help, since the write bit is missing for the owner too.
    ASSERT_EQ(chmod(wavs.c_str(), 0555), 0);
    const std::string output = wavs + "/new.wav";
    const ToolResult result = runToolAs(kNobody, renderArguments(input, output), folder);

    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_THAT(linesOf(result.err), ElementsAre("quelbor-render: " + output +
                                                 ": cannot write: Permission denied (the "
                                                 "folder " +
                                                 wavs + " takes no new file)"));
    EXPECT_THAT(TempFolder::filesIn(wavs), IsEmpty());
}

// As cp and install keep them: root replacing another user's file does not take it over.
TEST(RenderToolOutput, KeepsTheOwnerGroupModeAndAttributesOfTheFileItReplaces)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "makes a file of another user, which needs root";
    TempFolder folder;
    const std::string output = folder.write("out.wav", {'o', 'l', 'd'});
    const std::string origin = "field recording";
    // Done first, since a file system without user attributes makes the test pointless. The length
    // is passed without a terminator, so 15 bytes are stored for "field recording".
    if (setxattr(output.c_str(), "user.origin", origin.data(), origin.size(), 0) != 0)
        GTEST_SKIP() << "the file system of " << folder.path("") << " has no user attributes";
    ASSERT_EQ(chown(output.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(chmod(output.c_str(), 0640), 0);
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), output), folder);

    EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
    EXPECT_EQ(contentsOf(output), referenceWav());
    // One snapshot after the render. A file newly made by root would normally belong to root, so
    // the user, group and mode below have to be carried over deliberately.
    const struct stat status = statusOf(output);
    EXPECT_EQ(status.st_uid, kOtherUser);
    EXPECT_EQ(status.st_gid, kOtherGroup);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_nlink, 1u);
    // Zero-filled because getxattr returns the bare bytes without a terminator: 15 bytes are
    // written and the zeros after them end the C string that is compared below.
    char value[64] = {};
    EXPECT_EQ(getxattr(output.c_str(), "user.origin", value, sizeof value),
              static_cast<ssize_t>(origin.size()));
    EXPECT_EQ(std::string(value), origin);
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "out.wav"));
}

// A file with other hard links stays one file: written through once the render is complete.
TEST(RenderToolOutput, WritesThroughAFileWithOtherHardLinks)
{
    TempFolder folder;
    const std::string output = folder.write("out.wav", {'o', 'l', 'd'});
    std::filesystem::create_hard_link(output, folder.path("link.wav"));
    // Taken before the render as the proof of writing through: a rename would put another inode
    // under out.wav and leave link.wav with the text "old".
    const ino_t inode = statusOf(output).st_ino;
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), output), folder);

    EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
    const std::string expected = referenceWav();
    EXPECT_EQ(contentsOf(output), expected);
    EXPECT_EQ(contentsOf(folder.path("link.wav")), expected);
    EXPECT_EQ(statusOf(output).st_ino, inode);
    EXPECT_EQ(statusOf(output).st_nlink, 2u);
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "link.wav", "out.wav"));
}

// A writable file that a render cannot replace by renaming without losing what it is (its
// folder forbids the rename, or the new file cannot take its owner): the file is written
// through, as cp writes it, and keeps its owner.
struct UnrenamableFolder
{
    // The file can be opened for writing by kNobody in each case; what differs is the obstacle to
    // replacing it. The modes and owners below are set by the test as root before the tool runs.
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t fileOwner;
    mode_t fileMode;
};

void PrintTo(const UnrenamableFolder& folder, std::ostream* out)
{
    *out << folder.what;
}

class RenderToolOverAFileItCannotReplace : public ::testing::TestWithParam<UnrenamableFolder>
{
};

TEST_P(RenderToolOverAFileItCannotReplace, WritesTheFileThrough)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "runs the tool as another user, which needs root";
    TempFolder folder;
    const UnrenamableFolder& param = GetParam();
    const std::string input = folder.write("in.mid", kMidi);
    // The outer folder must let kNobody through to the input and to wavs; the restrictions under
    // test belong to wavs alone.
    ASSERT_EQ(chmod(folder.path("").c_str(), 0755), 0);
    const std::string wavs = folder.path("wavs");
    std::filesystem::create_directory(wavs);
    const std::string output = folder.write("wavs/out.wav", {'o', 'l', 'd'});
    ASSERT_EQ(chown(output.c_str(), param.fileOwner, param.fileOwner), 0);
    ASSERT_EQ(chmod(output.c_str(), param.fileMode), 0);
    ASSERT_EQ(chown(wavs.c_str(), param.folderOwner, param.folderOwner), 0);
    ASSERT_EQ(chmod(wavs.c_str(), param.folderMode), 0);
    const ToolResult result = runToolAs(kNobody, renderArguments(input, output), folder);

    EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
    EXPECT_EQ(contentsOf(output), referenceWav());
    // The mark of writing through: a new file made by kNobody would belong to kNobody. In the
    // first case the owner is kNobody anyway, and there the folder's mode rules out a new file.
    EXPECT_EQ(statusOf(output).st_uid, param.fileOwner);
    EXPECT_THAT(TempFolder::filesIn(wavs), ElementsAre("out.wav"));
}

// In the read-only folder no name can be added or renamed, though the file's 0644 lets its owner
// write. With the sticky bit, a file may be renamed over only by its owner, the folder's owner or
// a privileged process, and kNobody is neither owner. In the last case the rename would succeed
// but change the owner.
INSTANTIATE_TEST_SUITE_P(
    Files, RenderToolOverAFileItCannotReplace,
    ::testing::Values(UnrenamableFolder{"InAReadOnlyFolder", 0555, kNobody, kNobody, 0644},
                      // As /tmp: another user's file may be written, not replaced.
                      UnrenamableFolder{"InAStickyFolder", 01777, 0, kOtherUser, 0666},
                      // The folder lets the file be replaced, but nobody cannot give the new
                      // file another user's owner and group.
                      UnrenamableFolder{"OfAnOwnerTheNewFileCannotTake", 0755, kNobody, kOtherUser,
                                        0666}),
    [](const ::testing::TestParamInfo<UnrenamableFolder>& info) { return info.param.what; });

// A file mounted on its own (a bind mount) cannot be renamed over: it is written through.
TEST(RenderToolOutput, WritesThroughAFileMountedOnItsOwn)
{
    TempFolder folder;
    const std::string source = folder.write("source.wav", {'o', 'l', 'd'});
    const std::string output = folder.write("out.wav", {'o', 'l', 'd'});
    // After this both names show the content of source.wav, and the old out.wav is hidden
    // underneath. Linux refuses a rename onto a mount point with EBUSY, which leaves writing into
    // the mounted file.
    if (mount(source.c_str(), output.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a file here";
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), output), folder);
    // Read through source.wav, where the data has to land. Once unmounted, out.wav shows its
    // hidden content again.
    const std::string written = contentsOf(source);
    // Comes before the expectations and the removal of the folder, so that no mount is left on a
    // file that is about to be deleted.
    umount(output.c_str());

    EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
    EXPECT_EQ(written, referenceWav());
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "out.wav", "source.wav"));
}

// A file system without room for the new file beside the old: refused before rendering, with
// the cause, and the old file kept.
TEST(RenderToolOutput, RefusesARenderThatHasNoRoomBesideTheFileItReplaces)
{
    TempFolder folder;
    const std::string small = folder.path("small");
    std::filesystem::create_directory(small);
    // A private tmpfs gives a limit that does not depend on the machine's disk. Mounting needs
    // privileges, so the test is skipped elsewhere.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // 200 KiB of the 256 KiB are taken, which leaves at most 57344 bytes. The render needs 26460
    // frames x 2 channels x 4 bytes + 58 = 211738 bytes, so it would fit in place of the old file
    // but not beside it.
    const std::string older(200 * 1024, 'o');
    const std::string output = folder.write("small/out.wav", Bytes(older.begin(), older.end()));
    // 26460 frames, two channels of floats, and the header of 58 bytes.
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), output), folder);
    // The content and the listing are saved before the unmount, which discards everything on the
    // tmpfs. The checks then run with nothing mounted, whatever their outcome.
    const std::string kept = contentsOf(output);
    const std::vector<std::string> files = TempFolder::filesIn(small);
    umount(small.c_str());

    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_THAT(linesOf(result.err),
                ElementsAre("quelbor-render: " + output +
                            ": cannot write: No space left on device (the render needs 211738 "
                            "bytes beside the file it replaces)"));
    EXPECT_EQ(kept, older);
    EXPECT_THAT(files, ElementsAre("out.wav"));
}

// Names as long as the system takes them: a name of 255 bytes, a path of 4095.
TEST(RenderToolOutput, WritesFilesUnderTheLongestNames)
{
    TempFolder folder;
    const std::string input = folder.write("in.mid", kMidi);
    // 251 letters and the four of ".wav" make 255 bytes, the usual Linux limit for one name. A
    // temporary file named by adding a suffix to this name would be too long to create.
    const std::string longestName = std::string(251, 'n') + ".wav";
    // Folders down to where a name of 255 bytes makes a path of 4095.
    constexpr std::size_t kLongestPath = 4095;
    // Leaves 4095 - 255 - 1 = 3839 bytes for the folder's path, where the 1 is the slash before
    // the name. Linux's limit of 4096 counts the terminating zero, hence 4095.
    constexpr std::size_t kLongestName = 255;
    std::string deepFolder = folder.path("deep");
    std::filesystem::create_directory(deepFolder);
    while (deepFolder.size() < kLongestPath - kLongestName - 1)
    {
        // What the next folder name may take once its own slash is counted. At 3700 bytes, room is
        // 3839 - 3700 - 1 = 138, and a slash with 138 letters gives 3839 and ends the loop.
        // Further from the end, names are cut to 200 letters to stay below the limit for one name.
        const std::size_t room = kLongestPath - kLongestName - 1 - deepFolder.size() - 1;
        deepFolder += "/" + std::string(std::min<std::size_t>(room, 200), 'f');
        std::filesystem::create_directory(deepFolder);
    }
    const std::string longestPath = deepFolder + "/" + longestName;
    // Guards the arithmetic above: a path one byte short would no longer test the limit, and one
    // byte more would be refused by the system.
    ASSERT_EQ(longestPath.size(), kLongestPath);
    const std::string expected = referenceWav();
    for (const std::string& output : {folder.path(longestName), longestPath})
    {
        const ToolResult result = runTool(renderArguments(input, output), folder);
        EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
        EXPECT_EQ(contentsOf(output), expected) << output.size() << " bytes";
    }
}

// The folder is held from the start: moved during the render, it takes the new file with it.
TEST(RenderToolOutput, PutsTheFileInItsFolderMovedDuringTheRender)
{
    TempFolder folder;
    // Kept apart so that the log does not appear in the listing of `folder` checked at the end.
    TempFolder logFolder;
    const std::string log = logFolder.path("calls.log");
    // Set before the tool is started, because a process gets its environment at that moment. It is
    // unset again once the tool has finished, so that later tests in this process do not inherit
    // it.
    setenv("QUELBOR_FAKE_PLUGIN_LOG", log.c_str(), 1);
    std::filesystem::create_directory(folder.path("wavs"));
    // Starts the tool without waiting for it, unlike runTool, so that the test can act during the
    // render; finish() below collects the result.
    RunningTool tool({"--plugin", FAKE_PAUSES_PATH, "--tail", "0.1", folder.write("in.mid", kMidi),
                      folder.path("wavs/out.wav")},
                     folder);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for the plug-in's own word that it has paused, so the move falls in the middle of the
    // run and does not depend on timing. The deadline of 60 s keeps a tool that never gets there
    // from blocking the test in this loop.
    while (contentsOf(log).find("hanging") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // From here the output path given on the command line no longer exists. Opening it again by
    // name would fail, so the tool has to work relative to the folder it already holds.
    std::filesystem::rename(folder.path("wavs"), folder.path("moved"));
    std::filesystem::remove(log); // the stand-in goes on
    const ToolResult result = tool.finish();
    unsetenv("QUELBOR_FAKE_PLUGIN_LOG");

    EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "moved"));
    EXPECT_THAT(TempFolder::filesIn(folder.path("moved")), ElementsAre("out.wav"));
    const WavContents wav = readWav(folder.path("moved/out.wav"));
    ASSERT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.samples[0].size(), 26460u);
}

// The channels are those the plug-in declares once open, not those its entry declared.
TEST(RenderToolOutput, HasTheOutputsThePluginDeclaresOnceOpen)
{
    TempFolder folder;
    const std::string output = folder.path("out.wav");
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), output,
                                {"--plugin", FAKE_FOUR_OUTPUTS_THEN_ONE_PATH}),
                folder);
    EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
    // The summary gives one level per channel, so a comma straight after the first peak and a
    // semicolon straight after the first RMS mean a single channel.
    EXPECT_THAT(result.out, HasSubstr("; peak 0.0000, RMS 0.0000;"));
    const WavContents wav = readWav(output);
    EXPECT_EQ(wav.channels, 1);
}

// NaN and infinity (frames 1000 and 1001 of the first channel) are reported with the first
// frame, left out of the levels and written as silence where the format has no such values; a
// huge finite value (1e30, frame 1002) is shown whole.
struct NonFiniteCase
{
    // The value for --format, also printed with a failed check to tell the cases apart.
    const char* format;
    // The words of the warning that depend on the format.
    const char* written;
    // Expected sample at frame 1000 when the file is read back: still NaN in the float format, 0
    // in the integer ones.
    float nan;
    float infinity;
    // Expected sample at frame 1002. It is finite, so it is not silenced: floats keep it, while
    // integers limit it to full scale.
    float huge;
};

TEST(RenderToolOutput, ReportsSamplesThatAreNotFiniteNumbers)
{
    const float fullScale = 1.0f;
    const NonFiniteCase cases[] = {
        {"float", "written as they are", std::nanf(""), INFINITY, 1e30f},
        {"16", "written as silence", 0.0f, 0.0f, fullScale},
        {"24", "written as silence", 0.0f, 0.0f, fullScale},
    };
    for (const NonFiniteCase& c : cases)
    {
        TempFolder folder;
        const std::string output = folder.path("out.wav");
        const ToolResult result =
            runTool(renderArguments(folder.write("in.mid", kMidi), output,
                                    {"--plugin", FAKE_NOT_FINITE_PATH, "--format", c.format}),
                    folder);
        EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
        EXPECT_THAT(linesOf(result.err),
                    ElementsAre("quelbor-render: " + output +
                                ": warning: 2 samples are not finite numbers (NaN or infinite), "
                                "the first at frame 1000; " +
                                c.written + ", and left out of the peak and RMS"));
        // These digits are the exact value of the float nearest to 1e30. The same text is expected
        // for the 16 and 24-bit formats, so the peak is measured before samples are limited to
        // full scale. The second number is the silent second channel.
        EXPECT_THAT(result.out, HasSubstr("; peak 1000000015047466219876688855040.0000 0.0000, "));
        const WavContents wav = readWav(output);
        const std::vector<float>& first = wav.samples.at(0);
        // NaN is unequal to itself, so a plain comparison would fail in the float case. Both sides
        // are tested for being NaN, and the values are compared only when a number is expected.
        EXPECT_EQ(std::isnan(first.at(1000)), std::isnan(c.nan)) << c.format;
        if (!std::isnan(c.nan))
        {
            EXPECT_EQ(first[1000], c.nan) << c.format;
        }
        EXPECT_EQ(first.at(1001), c.infinity) << c.format;
        // The tolerance is for the integer formats, whose highest value can lie just below 1:
        // 32767 / 32768 is 0.99997, about 0.00003 away. Neighbouring floats near 1e30 are far more
        // than 1e-4 apart, so there it demands equality.
        EXPECT_NEAR(first.at(1002), c.huge, 1e-4) << c.format;
    }
}

TEST(RenderToolOutput, KeepsThePermissionsOfTheFileItReplaces)
{
    TempFolder folder;
    const std::string output = folder.write("out.wav", {'o', 'l', 'd'});
    // Mode 0600 is stricter than a new file usually gets, so a replacement with default
    // permissions would be noticed. Unlike the test of owners and attributes, this one needs no
    // root.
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
    // A named FIFO stands for the shell's pipe. It lies in the test's folder, so it also appears
    // in the final listing.
    redirections.stdoutAppendTo = folder.path("pipe");
    ASSERT_EQ(mkfifo(redirections.stdoutAppendTo.c_str(), 0600), 0);
    std::string received;
    // Must be running before the tool's standard output is connected, as opening the FIFO for
    // writing waits for a reader.
    std::thread reader([&] { received = contentsOf(redirections.stdoutAppendTo); });
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), "-"), folder, redirections);
    reader.join();

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(received, referenceWav());
    // One line exactly: the summary moves to standard error and names the stream where a file name
    // would stand. The 0.600 s are the half-second note and the 0.1 s tail.
    EXPECT_THAT(linesOf(result.err),
                ElementsAre(StartsWith("standard output: 0.600 s, 26460 frames")));
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "pipe"));
}

// Standard streams that a shell hands over closed: no file the tool opens takes their place, so
// no text reaches the WAV file; output meant for a closed standard output is an error.
struct ClosedStreams
{
    const char* what;
    std::vector<std::string> options;
    // Shell syntax added to the command: ">&-" closes standard output, "2>&-" standard error and
    // "<&-" standard input.
    const char* redirections;
    int exitCode;
    // Every line expected on standard error, in order. Empty means that the tool has to stay
    // silent, or that the stream is closed and nothing can arrive.
    std::vector<std::string> errLines;
};

void PrintTo(const ClosedStreams& streams, std::ostream* out)
{
    *out << streams.what;
}

class RenderToolWithClosedStreams : public ::testing::TestWithParam<ClosedStreams>
{
};

TEST_P(RenderToolWithClosedStreams, WritesTheWavFileAsWithOpenOnes)
{
    TempFolder folder;
    const std::string output = folder.path("out.wav");
    const ToolResult result = runToolInShell(
        "", renderArguments(folder.write("in.mid", kMidi), output, GetParam().options),
        GetParam().redirections, folder);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    EXPECT_EQ(linesOf(result.err), GetParam().errLines);
    // Also holds when the exit code is a failure: a summary that cannot be printed does not cost
    // the user the finished WAV file.
    EXPECT_EQ(contentsOf(output), referenceWav(GetParam().options));
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "out.wav"));
}

// A newly opened file gets the lowest free descriptor, so with standard output closed the WAV file
// could become descriptor 1 and receive printed text. The quiet case has nothing to print and
// succeeds; the second case fails just for its summary. The plug-in that prints brings in text the
// tool does not write itself.
INSTANTIATE_TEST_SUITE_P(
    Closed, RenderToolWithClosedStreams,
    ::testing::Values(
        ClosedStreams{"StandardOutput", {"--quiet"}, ">&-", kExitSuccess, {}},
        ClosedStreams{"StandardOutputBeforeTheSummary",
                      {},
                      ">&-",
                      kExitFailure,
                      {"quelbor-render: standard output: cannot write: Bad file descriptor"}},
        // The stand-in writes to stdout and, every block, to stderr.
        ClosedStreams{"StandardError", {"--plugin", FAKE_CHATTY_PATH}, "2>&-", kExitSuccess, {}},
        ClosedStreams{
            "All", {"--quiet", "--plugin", FAKE_CHATTY_PATH}, "<&- >&- 2>&-", kExitSuccess, {}}),
    [](const ::testing::TestParamInfo<ClosedStreams>& info) { return info.param.what; });

TEST(RenderToolStandardStreams, RefuseAClosedStandardOutputAsTheWavFile)
{
    TempFolder folder;
    const ToolResult result =
        runToolInShell("", renderArguments(folder.write("in.mid", kMidi), "-"), ">&-", folder);
    // Here the closed stream is the destination of the render itself, so the message adds the
    // cause in brackets, which the failed summary above does not have.
    EXPECT_EQ(result.exitCode, kExitFailure);
    EXPECT_THAT(linesOf(result.err),
                ElementsAre("quelbor-render: standard output: cannot write: Bad file descriptor "
                            "(standard output is closed)"));
}

// While the WAV file goes to standard output, what the plug-in prints there goes to stderr.
TEST(RenderToolStandardStreams, GiveStandardOutputToTheWavFileAlone)
{
    TempFolder folder;
    Redirections redirections;
    // Created empty and then appended to, so what it holds at the end is exactly what came through
    // standard output.
    redirections.stdoutAppendTo = folder.write("stream.wav", {});
    const std::vector<std::string> prints{"--plugin", FAKE_PRINTS_PATH};
    const ToolResult result =
        runTool(renderArguments(folder.write("in.mid", kMidi), "-", prints), folder, redirections);
    EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
    // The reference uses the same plug-in but writes to a named file, where printed text has a
    // separate way out. Equal bytes mean that none of it got into the stream.
    EXPECT_EQ(contentsOf(redirections.stdoutAppendTo), referenceWav(prints));
    // A substring, because the tool's own summary shares standard error in this mode. The two
    // lines must be adjacent and in the order in which they were printed.
    EXPECT_THAT(result.err, HasSubstr("fake: opened\nfake: a block of 512 frames\n"));
}

// Output meant for standard output that cannot be written there is an error, as in ls and cat.
struct StandardOutputUse
{
    const char* what;
    std::vector<std::string> arguments; // "IN" and "OUT" stand for the test's files
};

void PrintTo(const StandardOutputUse& use, std::ostream* out)
{
    *out << use.what;
}

class RenderToolOnAFullStandardOutput : public ::testing::TestWithParam<StandardOutputUse>
{
};

TEST_P(RenderToolOnAFullStandardOutput, FailsWithOneLine)
{
    TempFolder folder;
    const std::string input = folder.write("in.mid", kMidi);
    // Replaces the placeholders with real paths. They are needed because the table of cases is
    // built before the test's folder exists.
    const std::vector<std::string> arguments =
        withFiles(GetParam().arguments, input, folder.path("out.wav"));
    // /dev/full can be opened like any file but fails each write with "No space left on device",
    // so the error arises on writing and not on opening.
    const ToolResult result = runToolInShell("", arguments, "> /dev/full", folder);
    EXPECT_EQ(result.exitCode, kExitFailure);
    // Only the end is compared, which leaves room for other messages a longer run may print before
    // it.
    EXPECT_THAT(result.err,
                EndsWith("quelbor-render: standard output: cannot write: No space left on "
                         "device\n"));
}

// Covers the different kinds of text the tool sends to standard output. The comparison of block
// sizes names no output file: its report is the whole result.
INSTANTIATE_TEST_SUITE_P(
    Uses, RenderToolOnAFullStandardOutput,
    ::testing::Values(StandardOutputUse{"Help", {"--help"}},
                      StandardOutputUse{"Version", {"--version"}},
                      StandardOutputUse{"Info", {"--info", "--plugin", RECORDER_PLUGIN_PATH}},
                      StandardOutputUse{"Summary", {"--tail", "0.1", "IN", "OUT"}},
                      StandardOutputUse{"ComparisonReport",
                                        {"--compare-blocks", "64,512", "--tail", "0.1", "--plugin",
                                         FAKE_EXACT_PATH, "IN"}}),
    [](const ::testing::TestParamInfo<StandardOutputUse>& info) { return info.param.what; });

// A reader that goes away ends the tool by SIGPIPE, as it ends the writer of any pipeline.
TEST(RenderToolStandardStreams, EndBySigpipeWhenThePipesReaderGoes)
{
    TempFolder folder;
    Redirections redirections;
    redirections.stdoutAppendTo = folder.path("pipe");
    ASSERT_EQ(mkfifo(redirections.stdoutAppendTo.c_str(), 0600), 0);
    std::thread reader(
        [&]
        {
            // Opening waits until the tool's side of the FIFO is opened, so the read below gets
            // the start of the stream.
            std::FILE* pipe = std::fopen(redirections.stdoutAppendTo.c_str(), "rb");
            // Reads 12 bytes, the length of a RIFF header with its form type, and then closes: the
            // reader leaves when data has begun to flow, not before.
            char header[12];
            EXPECT_EQ(std::fread(header, 1, sizeof header, pipe), sizeof header);
            std::fclose(pipe);
        });
    // An hour of tail makes over a gigabyte of samples (3600.5 s x 44100 frames x 8 bytes), far
    // more than a pipe can hold. The tool is therefore still writing when the reader goes, and
    // cannot finish by filling the buffer.
    const ToolResult result =
        runTool({"--tail", "3600", folder.write("in.mid", kMidi), "-"}, folder, redirections);
    reader.join();
    // The process must die of the signal itself. Catching it and leaving with an error code would
    // look different to a shell.
    EXPECT_EQ(result.signal, SIGPIPE) << result.err;
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "pipe"));
}

TEST(RenderToolStandardStreams, NameThemInMessages)
{
    TempFolder folder;
    Redirections redirections;
    // Two bytes, too short even for the four letters of MThd, so the check of the header also
    // meets input that ends early.
    redirections.stdinFrom = folder.write("in.txt", {'h', 'i'});
    const ToolResult result = runTool({"-", "-"}, folder, redirections);
    EXPECT_EQ(result.exitCode, 1);
    // The input is refused before anything is sent, so a reader of the pipe does not receive the
    // beginning of a WAV file that will never be finished.
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_THAT(linesOf(result.err),
                ElementsAre("quelbor-render: standard input: not a MIDI file (it does not start "
                            "with an MThd header)"));
}
} // namespace
