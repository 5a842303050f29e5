#include "tools/render/compare/SeparateRender.h"

#include "tools/render/LoadedPlugin.h"
#include "tools/render/Renderer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// What the child leaves in its result file: the outcome, then its figures or its message.
constexpr std::int64_t kRendered = 1;
constexpr std::int64_t kFailed = 2;

// Samples leave the child in pieces of this many floats, not a write a block.
constexpr std::size_t kPieceSamples = 1 << 16;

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

void writeNumbers(AnonymousFile& file, std::initializer_list<std::int64_t> numbers)
{
    for (const std::int64_t number : numbers)
        file.write(&number, sizeof number);
}

double peakOf(const ChannelLevels& levels)
{
    double peak = 0.0;
    for (int channel = 0; channel < levels.channels(); ++channel)
        peak = std::max(peak, levels.peak(channel));
    return peak;
}

void writeRendered(AnonymousFile& result, int outputs, std::int64_t eventsSent,
                   const ChannelLevels& levels, const BlockRuns& blocks)
{
    const double peak = peakOf(levels);
    std::int64_t peakBits = 0;
    std::memcpy(&peakBits, &peak, sizeof peak);
    writeNumbers(result, {kRendered, outputs, eventsSent, peakBits,
                          static_cast<std::int64_t>(blocks.runs().size())});
    for (const BlockRun& run : blocks.runs())
        writeNumbers(result, {run.start, run.frames});
}

void writeFailure(AnonymousFile& result, const std::string& message)
{
    writeNumbers(result, {kFailed});
    result.write(message.data(), message.size());
}

void render(const RenderRequest& request, const std::vector<TimedEvent>& events,
            AnonymousFile& samples, AnonymousFile& result)
{
    LoadedPlugin plugin(request.pluginPath, static_cast<float>(request.sampleRate),
                        request.blockSize);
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
    const RenderStats stats = plugin.play(events, request.totalFrames, keep);
    writer.flush();
    writeRendered(result, outputs, stats.eventsSent, levels, blocks);
}

// The child's whole life. It ends with _exit, so that nothing of the tool's (buffers, handlers
// registered with atexit) runs twice.
[[noreturn]] void renderAsChild(const RenderRequest& request, const std::vector<TimedEvent>& events,
                                AnonymousFile& samples, AnonymousFile& result,
                                const AnonymousFile& pluginOutput)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL); // no render goes on after the tool has gone
    // A crashing plug-in leaves no core file in the user's folder.
    const rlimit noCoreFile{0, 0};
    setrlimit(RLIMIT_CORE, &noCoreFile);
    dup2(pluginOutput.descriptor(), STDOUT_FILENO);
    dup2(pluginOutput.descriptor(), STDERR_FILENO);
    int status = 0;
    try
    {
        render(request, events, samples, result);
    }
    catch (const std::exception& error)
    {
        writeFailure(result, error.what());
        status = 1;
    }
    std::fflush(nullptr);
    _exit(status);
}

int waitFor(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for a render: ") +
                                     std::strerror(errno));
    return status;
}

std::int64_t readNumber(AnonymousFile& file)
{
    std::int64_t number = 0;
    if (file.read(&number, sizeof number) != sizeof number)
        return 0;
    return number;
}

PluginOutput summaryOf(AnonymousFile& output)
{
    constexpr std::size_t kLongestLine = 200;
    PluginOutput summary;
    std::string line;
    output.rewind();
    char piece[4096];
    while (const std::size_t got = output.read(piece, sizeof piece))
    {
        summary.bytes += static_cast<std::int64_t>(got);
        for (std::size_t i = 0; i < got; ++i)
        {
            const auto character = static_cast<unsigned char>(piece[i]);
            if (character == '\r')
                continue;
            if (character != '\n')
            {
                // Control characters would act on the terminal that shows the report.
                if (line.size() < kLongestLine)
                    line += character < 0x20 || character == 0x7F ? '?' : piece[i];
                continue;
            }
            ++summary.lines;
            if (!line.empty())
                summary.lastLine = line;
            line.clear();
        }
    }
    if (!line.empty())
    {
        ++summary.lines;
        summary.lastLine = line;
    }
    return summary;
}

// Fills in the outcome from the result file and how the child ended.
void readOutcome(SeparateRender& render, AnonymousFile& result, int status,
                 const std::string& pluginPath)
{
    result.rewind();
    const std::int64_t outcome = readNumber(result);
    if (outcome == kRendered && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    {
        render.outputs = static_cast<int>(readNumber(result));
        render.eventsSent = readNumber(result);
        const std::int64_t peakBits = readNumber(result);
        std::memcpy(&render.peak, &peakBits, sizeof render.peak);
        std::vector<BlockRun> runs(static_cast<std::size_t>(readNumber(result)));
        for (BlockRun& run : runs)
            run = BlockRun{readNumber(result), readNumber(result)};
        render.blocks = BlockRuns(std::move(runs));
    }
    else if (outcome == kFailed)
    {
        const std::string text = result.contents();
        render.failure = text.substr(sizeof outcome);
    }
    else if (WIFSIGNALED(status))
        render.failure = pluginPath + ": the render ended by signal " +
                         std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
                         ")";
    else
        render.failure = pluginPath + ": the plug-in ended the render with exit status " +
                         std::to_string(WEXITSTATUS(status));
}
} // namespace

SeparateRender renderSeparately(const RenderRequest& request, const std::vector<TimedEvent>& events)
{
    SeparateRender render;
    AnonymousFile result;
    AnonymousFile pluginOutput;
    // Whatever the tool has buffered would otherwise be written again by the child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error(std::string("cannot start a render: ") + std::strerror(errno));
    if (child == 0)
        renderAsChild(request, events, render.samples, result, pluginOutput);
    readOutcome(render, result, waitFor(child), request.pluginPath);
    render.samples.rewind();
    render.pluginOutput = summaryOf(pluginOutput);
    return render;
}
