#include "tools/render/formats/PluginProbe.h"

#include "host/Vst3Host.h"
#include "tools/render/formats/Player.h"
#include "tools/render/system/ChildProcess.h"
#include "tools/render/system/WriteAll.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The first byte of the child's answer: its kind; a name or a reason follows.
constexpr char kInstrument = 'I';
constexpr char kNotInstrument = 'E';
constexpr char kNoEntry = 'N';
constexpr char kFailed = 'F';
// The rate and block size a plug-in is made at to be asked what it is.
constexpr float kSampleRate = 44100.0f;
constexpr int kBlockSize = 512;
constexpr int kPollMilliseconds = 20;
// A reason is one line of at most this many bytes.
constexpr std::size_t kLongestReason = 300;

using Clock = std::chrono::steady_clock;

std::vector<const char*> entriesOf(PluginFormat format)
{
    switch (format)
    {
    case PluginFormat::Vst2:
        return {"VSTPluginMain", "main"};
    case PluginFormat::Clap:
        return {"clap_entry"};
    case PluginFormat::Vst3:
        return {"GetPluginFactory"};
    case PluginFormat::Lv2:
        break;
    }
    return {};
}

// Messages begin with the path they concern, which the list shows beside them already.
std::string withoutPath(std::string text, const std::string& path)
{
    for (const std::string& prefix : {path + ": ", path + ":"})
        if (text.rfind(prefix, 0) == 0)
            text.erase(0, prefix.size());
    for (char& character : text)
        if (character == '\n' || character == '\t')
            character = ' ';
    return text.substr(0, kLongestReason);
}

// The plug-in is left as it is, not freed: the child ends as soon as it has answered, and a
// plug-in that fails as it is freed (a thread of its own still running) has loaded.
std::string answerFor(const std::string& path)
{
    const PluginFormat format = formatOf(path);
    if (format == PluginFormat::Lv2)
        return kInstrument + openPlayer(path, kSampleRate, kBlockSize).release()->name();
    const std::string binary = format == PluginFormat::Vst3 ? vst3BinaryPath(path) : path;
    void* handle = dlopen(binary.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
        return kFailed + withoutPath(dlerror(), path);
    bool exported = false;
    for (const char* entry : entriesOf(format))
        exported = exported || dlsym(handle, entry) != nullptr;
    if (!exported)
        return std::string(1, kNoEntry);
    Player* player = openPlayer(path, kSampleRate, kBlockSize).release();
    if (!player->notAnInstrument().empty())
        return std::string(1, kNotInstrument);
    return kInstrument + player->name();
}

[[noreturn]] void probeAsChild(const std::string& path, int result)
{
    setpgid(0, 0);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    std::string answer;
    try
    {
        answer = answerFor(path);
    }
    catch (const std::exception& error)
    {
        answer = kFailed + withoutPath(error.what(), path);
    }
    std::fflush(nullptr);
    writeAll(result, answer.data(), answer.size());
    _exit(0);
}

struct Running
{
    std::size_t index;
    pid_t pid;
    int result;
    Clock::time_point started;
    std::string answer;
};

std::string endingAsLoaded(int status)
{
    if (WIFSIGNALED(status))
        return "it was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ") as it was loaded";
    return "it ended the process with exit status " + std::to_string(WEXITSTATUS(status)) +
           " as it was loaded";
}

ProbedPlugin probedFrom(const std::string& answer, int status)
{
    if (answer.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {ProbedPlugin::Kind::Failed, endingAsLoaded(status)};
    const std::string text = answer.substr(1);
    switch (answer.front())
    {
    case kInstrument:
        return {ProbedPlugin::Kind::Instrument, text};
    case kNotInstrument:
        return {ProbedPlugin::Kind::NotInstrument, {}};
    case kNoEntry:
        return {ProbedPlugin::Kind::NoEntry, {}};
    default:
        break;
    }
    return {ProbedPlugin::Kind::Failed, text};
}

Running start(const std::string& path, std::size_t index)
{
    const Pipe result = makePipe();
    const pid_t child = startChildProcess();
    if (child == 0)
        probeAsChild(path, result.write);
    setpgid(child, child);
    close(result.write);
    fcntl(result.read, F_SETFL, O_NONBLOCK);
    return Running{index, child, result.read, Clock::now(), {}};
}

void readFrom(Running& child)
{
    readAvailable(child.result, [&child](const char* bytes, std::size_t count)
                  { child.answer.append(bytes, count); });
}

// Ends the child's process group, reaps the child, and reads the rest of its answer.
int finish(Running& child)
{
    kill(-child.pid, SIGKILL);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    readFrom(child);
    close(child.result);
    return status;
}

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}
} // namespace

std::vector<ProbedPlugin> probePlugins(const std::vector<std::string>& paths, int parallel,
                                       double timeoutSeconds)
{
    std::vector<ProbedPlugin> probed(paths.size(), {ProbedPlugin::Kind::Failed, {}});
    std::vector<Running> running;
    std::size_t next = 0;
    while (next < paths.size() || !running.empty())
    {
        while (next < paths.size() && static_cast<int>(running.size()) < parallel)
        {
            running.push_back(start(paths[next], next));
            ++next;
        }
        std::vector<pollfd> watched;
        for (const Running& child : running)
            watched.push_back({child.result, POLLIN, 0});
        poll(watched.data(), watched.size(), kPollMilliseconds);
        std::vector<Running> still;
        for (Running& child : running)
        {
            readFrom(child);
            int status = 0;
            const pid_t ended = waitpid(child.pid, &status, WNOHANG);
            const std::chrono::duration<double> spent = Clock::now() - child.started;
            if (ended == child.pid)
            {
                kill(-child.pid, SIGKILL);
                readFrom(child);
                close(child.result);
                probed[child.index] = probedFrom(child.answer, status);
            }
            else if (spent.count() > timeoutSeconds)
            {
                finish(child);
                probed[child.index] = {ProbedPlugin::Kind::Failed, "it did not load within " +
                                                                       secondsText(timeoutSeconds) +
                                                                       " s"};
            }
            else
                still.push_back(child);
        }
        running = std::move(still);
    }
    return probed;
}
