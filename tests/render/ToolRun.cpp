/*
 * Runs the render tool, or another program, as a child process for the tests and hands back its
 * exit code, ending signal and output. Starting a RunningTool forks and execs the child with its
 * output sent to hidden files in the test's TempFolder or to a pseudo-terminal; finish then waits,
 * gathers what was written and removes those files. The run helpers build argument lists for a
 * direct, shell or other-user start and go through that same class. A TempFolder must outlive the
 * run that uses it, and signals and terminal waits belong between construction and finish.
 */
#include "ToolRun.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// Each wait counts this bound anew, so a test that waits for terminal text and then finishes can
// take nearly twice as long.
constexpr auto kLongestRun = std::chrono::seconds(60);

struct Ending
{
    // -1 when a signal ended the child, since there is no exit code then.
    int exitCode;
    // 0 when the child exited by itself.
    int signal;
};

// Waits for `child`, killing it once kLongestRun has passed.
Ending waitBounded(pid_t child)
{
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(child, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait returns soon; it also reaps the
            // child, which would otherwise stay a zombie.
            waitpid(child, &status, 0);
            return {-1, SIGKILL};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status))
        return {WEXITSTATUS(status), 0};
    return {-1, WTERMSIG(status)};
}

// A shell started from a terminal leaves these to their default; a test run started in the
// background may have been handed some of them ignored.
void defaultInterrupts()
{
    // An ignored signal stays ignored across exec, so this has to run in the child before execvp,
    // or a signal sent by a test might do nothing.
    for (const int interrupt : {SIGINT, SIGHUP, SIGTERM})
        std::signal(interrupt, SIG_DFL);
}
} // namespace

TempFolder::TempFolder()
{
    // mkdtemp overwrites the six X's in place, which is why the name is a writable string, and
    // creates the folder for its owner only.
    std::string name = (std::filesystem::temp_directory_path() / "quelbor-render-test-XXXXXX");
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    folder = name;
}

PlainLink::PlainLink(const std::string& target)
{
    std::string base = std::filesystem::temp_directory_path().string();
    // Only letters, digits and "/._-" count as plain: a base such as "/tmp/my dir" has a space, so
    // the link is made under /tmp instead.
    const bool plain = std::all_of(base.begin(), base.end(),
                                   [](char letter)
                                   {
                                       return std::isalnum(static_cast<unsigned char>(letter)) ||
                                              std::strchr("/._-", letter) != nullptr;
                                   });
    std::string name = (plain ? base : std::string("/tmp")) + "/quelbor-plain-XXXXXX";
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for a plain link");
    folder = name;
    link = folder + "/" + std::filesystem::path(target).filename().string();
    std::filesystem::create_symlink(target, link);
}

PlainLink::~PlainLink()
{
    std::error_code ignored;
    // Removes the link itself, not what it points to; the error code keeps a failed removal from
    // throwing out of the destructor.
    std::filesystem::remove_all(folder, ignored);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string TempFolder::write(const std::string& name, const Bytes& bytes) const
{
    std::ofstream file(path(name), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Sets mode 0644 outright, so the result does not depend on the umask.
    std::filesystem::permissions(
        path(name), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                        std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    return path(name);
}

std::vector<std::string> TempFolder::filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

RunningTool::RunningTool(const std::vector<std::string>& arguments, const TempFolder& folder,
                         const Redirections& redirections, const std::string& program)
    : outPath(folder.path(".stdout")), errPath(folder.path(".stderr"))
{
    const bool outCaught = redirections.stdoutAppendTo.empty();
    const std::string stdoutPath = outCaught ? outPath : redirections.stdoutAppendTo;
    const std::string workingFolder = folder.path("");
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These point into the strings of argv, which must not change from here until exec.
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    child = redirections.onTerminal ? forkpty(&terminal, nullptr, nullptr, nullptr) : fork();
    if (child == 0)
    {
        // The files are opened before chdir, so relative redirection paths start from the test's
        // own working folder. On a terminal, stdout and stderr both stay on it.
        if ((!redirections.onTerminal &&
             (std::freopen(stdoutPath.c_str(), outCaught ? "w" : "a", stdout) == nullptr ||
              std::freopen(errPath.c_str(), "w", stderr) == nullptr)) ||
            (!redirections.stdinFrom.empty() &&
             std::freopen(redirections.stdinFrom.c_str(), "r", stdin) == nullptr))
            _exit(127);
        defaultInterrupts();
        if (chdir(workingFolder.c_str()) != 0)
            _exit(127);
        execvp(pointers[0], pointers.data());
        // Reached only when exec fails. _exit skips the exit handlers and buffered output copied
        // from the test process; 127 is the shell's code for a command not found.
        _exit(127);
    }
}

RunningTool::~RunningTool()
{
    if (terminal >= 0)
        close(terminal);
    // After finish the child is reaped and its id may belong to another process, so it must not be
    // signalled.
    if (finished)
        return;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

bool RunningTool::waitForTerminalText(const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    // Searches everything shown so far, so text split between two reads is found, and text from
    // before this call counts at once.
    while (terminalShown.find(text) == std::string::npos)
    {
        pollfd ready{terminal, POLLIN, 0};
        // The 10 ms poll brings the loop back to the deadline even when the tool prints nothing.
        if (std::chrono::steady_clock::now() > deadline || poll(&ready, 1, 10) < 0)
            return false;
        if ((ready.revents & POLLIN) == 0)
            continue;
        char buffer[256];
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count <= 0) // the tool has ended, and the terminal with it
            return false;
        terminalShown.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
}

void RunningTool::sendSignal(int signal) const
{
    kill(child, signal);
}

ToolResult RunningTool::finish()
{
    const Ending ending = waitBounded(child);
    finished = true;
    if (terminal >= 0)
    {
        char buffer[256];
        // Once the child's side is closed, read on Linux fails rather than returning 0; either
        // ends the loop.
        for (ssize_t count; (count = read(terminal, buffer, sizeof buffer)) > 0;)
            terminalShown.append(buffer, static_cast<std::size_t>(count));
        ToolResult shown{ending.exitCode, ending.signal, terminalShown, ""};
        return shown;
    }
    ToolResult result{ending.exitCode, ending.signal, contentsOf(outPath), contentsOf(errPath)};
    // With stdoutAppendTo set, the stdout file was never created: its contents read as empty, and
    // its removal must not throw.
    std::error_code absent;
    std::filesystem::remove(outPath, absent);
    std::filesystem::remove(errPath);
    return result;
}

ToolResult runTool(const std::vector<std::string>& arguments, const TempFolder& folder,
                   const Redirections& redirections)
{
    return RunningTool(arguments, folder, redirections).finish();
}

ToolResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const TempFolder& folder)
{
    return RunningTool(arguments, folder, {}, program).finish();
}

ToolResult runToolInShell(const std::string& setup, const std::vector<std::string>& arguments,
                          const std::string& redirections, const TempFolder& folder)
{
    // The shell takes the tool's path as $0 and the rest as "$@", so an argument "a b" stays one
    // argument. exec puts the tool in the shell's process, so the ending reported is the tool's
    // own.
    std::vector<std::string> shellArguments{"-c", setup + " exec \"$0\" \"$@\" " + redirections,
                                            QUELBOR_RENDER_PATH};
    shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
    return runProgram("sh", shellArguments, folder);
}

std::string copyOfTheTool(const TempFolder& folder)
{
    // Readable and runnable by anyone, whatever the umask the build was made with.
    constexpr auto kEveryoneMayRun =
        std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
        std::filesystem::perms::others_exec;
    const std::filesystem::path tool(QUELBOR_RENDER_PATH);
    const std::filesystem::path bin = folder.path("bin");
    std::filesystem::create_directory(bin);
    std::filesystem::copy_file(tool, bin / "quelbor-render");
    std::filesystem::copy_file(tool.parent_path() / "Quelbor.so", bin / "Quelbor.so");
    for (const auto& path : {bin, bin / "quelbor-render", bin / "Quelbor.so"})
        std::filesystem::permissions(path, kEveryoneMayRun);
    return (bin / "quelbor-render").string();
}

ToolResult runToolAs(uid_t user, const std::vector<std::string>& arguments,
                     const TempFolder& folder)
{
    // The build may lie in a folder the user may not enter, as a clone in root's home does: the
    // user runs copies in a folder of their own that anyone may enter. The user's temporary
    // folder is theirs too, not this test's, which may be private.
    const TempFolder programs;
    // Mode 0711: others can pass through to a path they know but not list the folder.
    std::filesystem::permissions(programs.path(""), std::filesystem::perms::owner_all |
                                                        std::filesystem::perms::group_exec |
                                                        std::filesystem::perms::others_exec);
    const std::string temporary = programs.path("tmp");
    std::filesystem::create_directory(temporary);
    if (chown(temporary.c_str(), user, user) != 0)
        throw std::runtime_error("cannot give " + temporary + " to user " + std::to_string(user));
    const std::string id = std::to_string(user);
    // env sets TMPDIR and starts setpriv, which changes the ids and drops extra groups before
    // starting the tool. The output files are opened and the working folder entered earlier, with
    // the test's own rights.
    std::vector<std::string> envArguments{"TMPDIR=" + temporary, "setpriv",
                                          "--reuid=" + id,       "--regid=" + id,
                                          "--clear-groups",      copyOfTheTool(programs)};
    envArguments.insert(envArguments.end(), arguments.begin(), arguments.end());
    return runProgram("env", envArguments, folder);
}

std::vector<std::string> withFiles(const std::vector<std::string>& arguments,
                                   const std::string& input, const std::string& output)
{
    std::vector<std::string> filled;
    // Only a whole argument is replaced: "OUT" becomes the output path, "OUT.wav" stays.
    for (const std::string& argument : arguments)
        filled.push_back(argument == "IN" ? input : argument == "OUT" ? output : argument);
    return filled;
}

std::string contentsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a",
    // "" and "b".
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}
