#include "tools/render/compare/SeparateRender.h"

#include "tools/render/LoadedPlugin.h"
#include "tools/render/Renderer.h"
#include "tools/render/audio/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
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

double peakOf(const ChannelLevels& levels)
{
    double peak = 0.0;
    for (int channel = 0; channel < levels.channels(); ++channel)
        peak = std::max(peak, levels.peak(channel));
    return peak;
}

void writeRendered(AnonymousFile& result, int outputs, std::int64_t eventsSent,
                   const ChannelLevels& levels, const BlockLayout& blocks)
{
    result.writeNumbers({kRendered, outputs, eventsSent});
    result.writeReal(peakOf(levels));
    result.writeNumbers({static_cast<std::int64_t>(blocks.runs().size())});
    for (const BlockRun& run : blocks.runs())
        result.writeNumbers({run.start, run.frames});
}

void writeFailure(AnonymousFile& result, const std::string& message)
{
    result.writeNumbers({kFailed});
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
    BlockLayout blocks;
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
    const std::int64_t outcome = result.readNumber();
    if (outcome == kRendered && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    {
        render.outputs = static_cast<int>(result.readNumber());
        render.eventsSent = result.readNumber();
        render.peak = result.readReal();
        std::vector<BlockRun> runs(static_cast<std::size_t>(result.readNumber()));
        for (BlockRun& run : runs)
            run = BlockRun{result.readNumber(), result.readNumber()};
        render.blocks = BlockLayout(std::move(runs));
    }
    else if (outcome == kFailed)
    {
        const std::string text = result.contents();
        render.failure = text.substr(sizeof outcome);
    }
    else
        render.failure = endingOfRender(status, pluginPath);
}
} // namespace

SeparateRender renderSeparately(const RenderRequest& request, const std::vector<TimedEvent>& events)
{
    SeparateRender render;
    AnonymousFile result;
    AnonymousFile pluginOutput;
    const pid_t child = startChildProcess();
    if (child == 0)
        renderAsChild(request, events, render.samples, result, pluginOutput);
    readOutcome(render, result, waitForChild(child), request.pluginPath);
    render.samples.rewind();
    render.pluginOutput = summaryOf(pluginOutput);
    return render;
}
