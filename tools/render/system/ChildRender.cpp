#include "tools/render/system/ChildRender.h"

#include "tools/render/system/ChildProcess.h"
#include "tools/render/system/Interrupts.h"
#include "tools/render/system/Messages.h"
#include "tools/render/system/WriteAll.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// What the child sends back on its result pipe: the outcome, then its figures or its message.
// A pipe, not a file: a full temporary folder must not silence the child's reason.
constexpr std::int64_t kSucceeded = 1;
constexpr std::int64_t kFailed = 2;
// A failure's line is cut to this, so that a plug-in's endless message stays a line.
constexpr std::size_t kLongestFailure = 16384;
// How often the running children are looked at while none of them has anything to say.
constexpr int kPollMilliseconds = 20;

using Clock = std::chrono::steady_clock;

// The child's whole life. It ends with _exit, so that nothing of the tool's (buffers, handlers
// registered with atexit) runs twice.
[[noreturn]] void runAsChild(const ChildWork& work, const ChildSettings& settings, int result,
                             int output)
{
    if (settings.ownProcessGroup)
        setpgid(0, 0);
    if (settings.output == ChildOutputTo::Nowhere)
        output = open("/dev/null", O_WRONLY);
    if (settings.output != ChildOutputTo::Tool)
    {
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
    }
    int status = 0;
    std::string message;
    try
    {
        const std::string figures = work();
        appendNumbers(message, {kSucceeded});
        message += figures;
    }
    catch (const std::exception& error)
    {
        message.clear();
        appendNumbers(message, {kFailed});
        message += std::string(error.what()).substr(0, kLongestFailure);
        status = 1;
    }
    endForkedCopy();
    std::fflush(nullptr);
    writeAll(result, message.data(), message.size());
    _exit(status);
}

// How a child that left no outcome of its own ended, one line that begins with the plug-in's
// path: the signal that ended it, or the exit status the plug-in ended it with.
std::string endingOf(int status, const std::string& pluginPath)
{
    if (WIFSIGNALED(status))
        return pluginPath + ": the render ended by signal " + std::to_string(WTERMSIG(status)) +
               " (" + strsignal(WTERMSIG(status)) + ")";
    return pluginPath + ": the plug-in ended the render with exit status " +
           std::to_string(WEXITSTATUS(status)) + " before it was complete";
}

// One child at work: its process, the pipes it speaks on, and what came through them.
struct Running
{
    std::size_t index;
    pid_t pid;
    int result;
    int output; // -1 when its output is not captured
    Clock::time_point started;
    std::string resultBytes;
};

class Children
{
public:
    Children(const std::string& pluginPath, const ChildSettings& settings,
             const ChildOutput& output, std::size_t count)
        : pluginPath(pluginPath), settings(settings), output(output), results(count)
    {
    }

    std::vector<ChildResult> run(const std::vector<ChildWork>& work)
    {
        std::size_t next = 0;
        while (next < work.size() || !running.empty())
        {
            while (next < work.size() && static_cast<int>(running.size()) < settings.parallel)
            {
                start(work[next], next);
                ++next;
            }
            waitForAny();
            lookAtEach();
        }
        return std::move(results);
    }

private:
    void start(const ChildWork& work, std::size_t index)
    {
        const Pipe result = makePipe();
        const bool captured = settings.output == ChildOutputTo::Parent;
        const Pipe toParent = captured ? makePipe() : Pipe{};
        const pid_t child = startChildProcess();
        if (child == 0)
            runAsChild(work, settings, result.write, toParent.write);
        if (settings.ownProcessGroup)
            setpgid(child, child); // also here, so that the group exists whichever runs first
        close(result.write);
        fcntl(result.read, F_SETFL, O_NONBLOCK);
        if (captured)
        {
            close(toParent.write);
            fcntl(toParent.read, F_SETFL, O_NONBLOCK);
        }
        if (settings.interruptsForwarded)
            forwardInterruptsTo(child);
        running.push_back(Running{index, child, result.read, toParent.read, Clock::now(), {}});
    }

    void readFrom(Running& child)
    {
        readAvailable(child.result, [&child](const char* bytes, std::size_t count)
                      { child.resultBytes.append(bytes, count); });
        if (child.output >= 0)
            readAvailable(child.output,
                          [this, &child](const char* bytes, std::size_t count)
                          {
                              if (output)
                                  output(child.index, bytes, count);
                          });
    }

    // Waits until one of the children has something to say, or a while.
    void waitForAny() const
    {
        std::vector<pollfd> watched;
        for (const Running& child : running)
        {
            watched.push_back({child.result, POLLIN, 0});
            if (child.output >= 0)
                watched.push_back({child.output, POLLIN, 0});
        }
        poll(watched.data(), watched.size(), kPollMilliseconds);
    }

    bool overTime(const Running& child) const
    {
        if (settings.timeoutSeconds <= 0.0)
            return false;
        const std::chrono::duration<double> running = Clock::now() - child.started;
        return running.count() > settings.timeoutSeconds;
    }

    // Looks at each running child once: reads what it wrote, and finishes it if it has ended or
    // is over its time.
    void lookAtEach()
    {
        std::vector<Running> still;
        for (Running& child : running)
        {
            readFrom(child);
            int status = 0;
            const pid_t ended = waitpid(child.pid, &status, WNOHANG);
            if (ended == child.pid)
            {
                finish(child, status);
                continue;
            }
            if (ended < 0 && errno != EINTR)
                throw std::runtime_error(std::string("cannot wait for a render: ") +
                                         std::strerror(errno));
            if (!overTime(child))
            {
                still.push_back(child);
                continue;
            }
            kill(settings.ownProcessGroup ? -child.pid : child.pid, SIGKILL);
            while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            finish(child, status);
            ChildResult& result = results[child.index];
            result.failure = pluginPath + ": the render did not finish within " +
                             figure("%g", settings.timeoutSeconds) +
                             " s (the time limit, --timeout)";
            result.saidWhy = false;
            result.timedOut = true;
        }
        running = std::move(still);
    }

    // Ends the child's process group, if it has one: anything its plug-in started. Then what
    // they wrote before they went is read, the pipes closed, and the outcome told.
    void finish(Running& child, int status)
    {
        if (settings.interruptsForwarded)
            forwardInterruptsTo(0);
        if (settings.ownProcessGroup)
            kill(-child.pid, SIGKILL);
        readFrom(child);
        close(child.result);
        if (child.output >= 0)
            close(child.output);
        ChildResult& result = results[child.index];
        result.status = status;
        std::size_t at = 0;
        const std::int64_t outcome = takeNumber(child.resultBytes, at);
        if (outcome == kSucceeded && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            result.figures = child.resultBytes.substr(at);
        else if (outcome == kFailed)
        {
            result.failure = child.resultBytes.substr(at);
            result.saidWhy = true;
        }
        else
            result.failure = endingOf(status, pluginPath);
    }

    const std::string& pluginPath;
    const ChildSettings& settings;
    const ChildOutput& output;
    std::vector<ChildResult> results;
    std::vector<Running> running;
};
} // namespace

std::vector<ChildResult> runInChildren(const std::vector<ChildWork>& work,
                                       const std::string& pluginPath, const ChildSettings& settings,
                                       const ChildOutput& output)
{
    return Children(pluginPath, settings, output, work.size()).run(work);
}
