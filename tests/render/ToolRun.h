// Runs the built quelbor-render as a user would, in a folder of the test's own, and keeps what
// it printed.
#pragma once

#include "tests/support/MidiFileBytes.h"

#include <string>
#include <sys/types.h>
#include <vector>

// The tool's exit statuses.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRendersDiffer = 3; // --compare-blocks: a render differs from the first

// A folder made for one test and removed after it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path(const std::string& name) const { return folder + "/" + name; }
    // The file is readable by anyone (0644), whatever the umask: some tests run the tool as
    // another user.
    std::string write(const std::string& name, const Bytes& bytes) const;
    // The names of the files in the folder, sorted.
    std::vector<std::string> files() const { return filesIn(folder); }
    static std::vector<std::string> filesIn(const std::string& folder);

private:
    std::string folder;
};

// A link to `target` whose path holds no space, quote or letter beyond ASCII, for what splits a
// path or takes it as it is (LD_PRELOAD): named as the target, in a folder of its own under the
// temporary folder, or under /tmp where that one's path is not plain; removed with the object.
class PlainLink
{
public:
    explicit PlainLink(const std::string& target);
    ~PlainLink();

    PlainLink(const PlainLink&) = delete;
    PlainLink& operator=(const PlainLink&) = delete;

    const std::string& path() const { return link; }

private:
    std::string folder;
    std::string link;
};

struct ToolResult
{
    int exitCode; // -1 when the tool did not exit on its own (a signal, or too long)
    int signal;   // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

// Where the tool's standard streams come from and go, as a shell would set them.
struct Redirections
{
    std::string stdinFrom;      // a file; empty: the test's own standard input
    std::string stdoutAppendTo; // a file, as `>>` opens it; empty: caught in ToolResult::out
    // stdout and stderr on a terminal of the tool's own (a pseudo-terminal), whose output is
    // caught in ToolResult::out; stdoutAppendTo is then not used.
    bool onTerminal = false;
};

// The tool started with `arguments` in `folder`, its output caught in files there, with SIGINT,
// SIGHUP and SIGTERM handled as in a terminal's shell, whatever this test was started with.
class RunningTool
{
public:
    RunningTool(const std::vector<std::string>& arguments, const TempFolder& folder,
                const Redirections& redirections = {},
                const std::string& program = QUELBOR_RENDER_PATH);
    // Kills the tool if finish() did not come first.
    ~RunningTool();

    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    void sendSignal(int signal) const;
    // onTerminal: waits, for at most a minute, until the terminal has shown `text`, and keeps
    // what it showed for finish(). False when it did not.
    bool waitForTerminalText(const std::string& text);
    // Waits for the tool to end. A run that takes more than a minute is killed, so a hanging
    // tool fails its test instead of the whole test run.
    ToolResult finish();

private:
    std::string outPath;
    std::string errPath;
    pid_t child;
    int terminal = -1; // the pseudo-terminal's controlling side, onTerminal
    std::string terminalShown;
    bool finished = false;
};

// The tool run to its end.
ToolResult runTool(const std::vector<std::string>& arguments, const TempFolder& folder,
                   const Redirections& redirections = {});

// Another program, found on PATH, run to its end in the same way; exit code 127 when it cannot
// be started.
ToolResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const TempFolder& folder);

// The tool run by sh after `setup` (limits: "ulimit -f 64;"), its standard streams changed by
// `redirections` as the shell changes them (">&-", "> /dev/full").
ToolResult runToolInShell(const std::string& setup, const std::vector<std::string>& arguments,
                          const std::string& redirections, const TempFolder& folder);

// A copy of the tool beside a copy of Quelbor.so, its default plug-in, in the folder's bin, all
// readable and runnable by anyone; the copy's path.
std::string copyOfTheTool(const TempFolder& folder);

// The tool run by another user and group (`user` for both, with no other groups), from a copy
// in a folder that user may enter; this test must run as root.
ToolResult runToolAs(uid_t user, const std::vector<std::string>& arguments,
                     const TempFolder& folder);

// A table row's arguments, where "IN" and "OUT" stand for the test's input and output files.
std::vector<std::string> withFiles(const std::vector<std::string>& arguments,
                                   const std::string& input, const std::string& output);

// The whole file; empty when it cannot be read.
std::string contentsOf(const std::string& path);
// The text's lines, without their line ends.
std::vector<std::string> linesOf(const std::string& text);
