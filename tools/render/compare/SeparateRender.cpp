#include "tools/render/compare/SeparateRender.h"

#include "tools/render/LoadedPlugin.h"
#include "tools/render/Renderer.h"
#include "tools/render/system/ChildProcess.h"
#include "tools/render/system/WriteAll.h"

#include <algorithm>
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
constexpr std::int64_t kRendered = 1;
constexpr std::int64_t kFailed = 2;

// Samples leave the child in pieces of this many floats, not a write a block.
constexpr std::size_t kPieceSamples = 1 << 16;
// How often the running renders are looked at while none of them has anything to say.
constexpr int kPollMilliseconds = 20;

using Clock = std::chrono::steady_clock;

class InterleavedWriter
{
public:
    InterleavedWriter(AnonymousFile& file, int channels) : file(file), channels(channels)
    {
        piece.reserve(kPieceSamples);
    }

    void add(const RenderedBlock& block)
    {
        for (VstInt32 frame = 0; frame < block.frames; ++frame)
        {
            for (int channel = 0; channel < channels; ++channel)
                piece.push_back(block.outputs[channel][frame]);
            if (piece.size() + static_cast<std::size_t>(channels) > kPieceSamples)
                flush();
        }
    }

    void flush()
    {
        file.write(piece.data(), piece.size() * sizeof(float));
        piece.clear();
    }

private:
    AnonymousFile& file;
    int channels;
    std::vector<float> piece;
};

double peakOf(const ChannelLevels& levels)
{
    double peak = 0.0;
    for (int channel = 0; channel < levels.channels(); ++channel)
        peak = std::max(peak, levels.peak(channel));
    return peak;
}

std::string renderedMessage(int outputs, std::int64_t eventsSent, std::int64_t initialDelay,
                            const ChannelLevels& levels, const BlockRuns& blocks)
{
    const double peak = peakOf(levels);
    std::int64_t peakBits = 0;
    std::memcpy(&peakBits, &peak, sizeof peak);
    std::string message;
    appendNumbers(message, {kRendered, outputs, eventsSent, initialDelay, peakBits,
                            static_cast<std::int64_t>(blocks.runs().size())});
    for (const BlockRun& run : blocks.runs())
        appendNumbers(message, {run.start, run.frames});
    return message;
}

std::string failureMessage(const std::string& text)
{
    std::string message;
    appendNumbers(message, {kFailed});
    return message + text;
}

std::string render(const RenderRequest& request, AnonymousFile& samples)
{
    LoadedPlugin plugin(request.pluginPath, request.preset, static_cast<float>(request.sampleRate),
                        request.blockSize);
    plugin.requireInstrument();
    const int outputs = plugin.outputsToRender();
    InterleavedWriter writer(samples, outputs);
    ChannelLevels levels(outputs);
    BlockRuns blocks;
    const auto keep = [&](const RenderedBlock& block)
    {
        writer.add(block);
        levels.add(block.outputs, block.frames);
        blocks.add(block.startFrame, block.frames);
    };
    const std::int64_t initialDelay = plugin.latency();
    const RenderStats stats = plugin.play(*request.events, request.totalFrames, keep);
    writer.flush();
    return renderedMessage(outputs, stats.eventsSent, initialDelay, levels, blocks);
}

// The child's whole life, in a process group of its own so that whatever the plug-in starts
// ends with it. It ends with _exit, so that nothing of the tool's (buffers, handlers registered
// with atexit) runs twice.
[[noreturn]] void renderAsChild(const RenderRequest& request, AnonymousFile& samples, int result,
                                int pluginOutput)
{
    setpgid(0, 0);
    dup2(pluginOutput, STDOUT_FILENO);
    dup2(pluginOutput, STDERR_FILENO);
    int status = 0;
    std::string message;
    try
    {
        message = render(request, samples);
    }
    catch (const std::exception& error)
    {
        message = failureMessage(error.what());
        status = 1;
    }
    std::fflush(nullptr);
    writeAll(result, message.data(), message.size());
    _exit(status);
}

// One child at work: its process, the two pipes it speaks on, and what came through them.
struct Running
{
    std::size_t index;
    pid_t pid;
    int result;
    int pluginOutput;
    Clock::time_point started;
    std::string resultBytes;
};

void readFrom(Running& child, SeparateRender& render)
{
    readAvailable(child.result, [&](const char* bytes, std::size_t count)
                  { child.resultBytes.append(bytes, count); });
    readAvailable(child.pluginOutput, [&](const char* bytes, std::size_t count)
                  { render.pluginOutput.add(bytes, count); });
}

// Fills in the outcome from the child's result and how it ended.
void readOutcome(SeparateRender& render, const std::string& result, int status,
                 const std::string& pluginPath)
{
    std::size_t at = 0;
    const std::int64_t outcome = takeNumber(result, at);
    if (outcome == kRendered && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    {
        render.outputs = static_cast<int>(takeNumber(result, at));
        render.eventsSent = takeNumber(result, at);
        render.initialDelay = takeNumber(result, at);
        const std::int64_t peakBits = takeNumber(result, at);
        std::memcpy(&render.peak, &peakBits, sizeof render.peak);
        std::vector<BlockRun> runs(static_cast<std::size_t>(takeNumber(result, at)));
        for (BlockRun& run : runs)
            run = BlockRun{takeNumber(result, at), takeNumber(result, at)};
        render.blocks = BlockRuns(std::move(runs));
        render.samples.rewind();
    }
    else if (outcome == kFailed)
        render.failure = result.substr(at);
    else
        render.failure = endingOfRender(status, pluginPath);
}

Running start(const RenderRequest& request, std::size_t index, SeparateRender& render)
{
    const Pipe result = makePipe();
    const Pipe pluginOutput = makePipe();
    const pid_t child = startChildProcess();
    if (child == 0)
        renderAsChild(request, render.samples, result.write, pluginOutput.write);
    setpgid(child, child); // also here, so that the group exists whichever runs first
    close(result.write);
    close(pluginOutput.write);
    fcntl(result.read, F_SETFL, O_NONBLOCK);
    fcntl(pluginOutput.read, F_SETFL, O_NONBLOCK);
    return Running{index, child, result.read, pluginOutput.read, Clock::now(), {}};
}

// Ends the child's process group: the child, if it is still there, and anything its plug-in
// started. Then what they wrote before they went is read, and the pipes closed.
void finish(Running& child, SeparateRender& render, int status, const RenderRequest& request)
{
    kill(-child.pid, SIGKILL);
    readFrom(child, render);
    close(child.result);
    close(child.pluginOutput);
    readOutcome(render, child.resultBytes, status, request.pluginPath);
}

bool overTime(const Running& child, const RenderLimits& limits)
{
    if (limits.timeoutSeconds <= 0.0)
        return false;
    const std::chrono::duration<double> running = Clock::now() - child.started;
    return running.count() > limits.timeoutSeconds;
}

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Waits until one of the children has something to say, or a while.
void waitForAny(const std::vector<Running>& running)
{
    std::vector<pollfd> watched;
    for (const Running& child : running)
    {
        watched.push_back({child.result, POLLIN, 0});
        watched.push_back({child.pluginOutput, POLLIN, 0});
    }
    poll(watched.data(), watched.size(), kPollMilliseconds);
}

// Looks at each running child once: reads what it wrote, and finishes it if it has ended or is
// over its time. Returns the children still running.
std::vector<Running> lookAt(std::vector<Running> running, std::vector<SeparateRender>& renders,
                            const std::vector<RenderRequest>& requests, const RenderLimits& limits)
{
    std::vector<Running> still;
    for (Running& child : running)
    {
        SeparateRender& render = renders[child.index];
        readFrom(child, render);
        int status = 0;
        const pid_t ended = waitpid(child.pid, &status, WNOHANG);
        if (ended == child.pid)
        {
            finish(child, render, status, requests[child.index]);
            continue;
        }
        if (ended < 0 && errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for a render: ") +
                                     std::strerror(errno));
        if (!overTime(child, limits))
        {
            still.push_back(child);
            continue;
        }
        kill(-child.pid, SIGKILL);
        while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        finish(child, render, status, requests[child.index]);
        render.failure = requests[child.index].pluginPath + ": the render did not finish within " +
                         secondsText(limits.timeoutSeconds) + " s (the time limit, --timeout)";
    }
    return still;
}
} // namespace

RenderLimits limitsFor(const RenderOptions& options)
{
    return RenderLimits{options.jobs > 0 ? options.jobs : processorsToRunOn(),
                        options.timeoutSeconds};
}

void requireInstrument(const RenderOptions& options, const Timeline& timeline)
{
    const RenderRequest request{
        pluginPathFor(options.plugin), options.preset, options.sampleRate, 1, 0, &timeline.events};
    const std::vector<SeparateRender> opened = renderSeparately({request}, limitsFor(options));
    const SeparateRender& open = opened.front();
    if (open.succeeded())
        return;
    // What a plug-in says as it fails is often the reason.
    if (open.pluginOutput.bytes() > 0)
        throw std::runtime_error(open.failure +
                                 "; the plug-in wrote first: " + open.pluginOutput.firstLine());
    throw std::runtime_error(open.failure);
}

std::vector<SeparateRender> renderSeparately(const std::vector<RenderRequest>& requests,
                                             const RenderLimits& limits)
{
    std::vector<SeparateRender> renders(requests.size());
    std::vector<Running> running;
    std::size_t next = 0;
    while (next < requests.size() || !running.empty())
    {
        while (next < requests.size() && static_cast<int>(running.size()) < limits.parallel)
        {
            running.push_back(start(requests[next], next, renders[next]));
            ++next;
        }
        waitForAny(running);
        running = lookAt(std::move(running), renders, requests, limits);
    }
    return renders;
}
