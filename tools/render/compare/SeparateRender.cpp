/*
 * Plays a plug-in once per request, each time in a child process, and brings the results back to
 * the parent over two paths. The samples go through a temporary file that the parent's
 * SeparateRender already holds, while the short figures travel as a string of numbers that the
 * child packs and the parent unpacks in the same order. A render that fails leaves its reason in
 * its own entry, so the other entries keep their results.
 */
#include "tools/render/compare/SeparateRender.h"

#include "tools/render/LoadedPlugin.h"
#include "tools/render/Renderer.h"
#include "tools/render/system/ChildProcess.h"
#include "tools/render/system/ChildRender.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace
{
// Samples leave the child in pieces of this many floats, not a write a block.
constexpr std::size_t kPieceSamples = 1 << 16;

// Turns the per-channel buffers of a block into frames laid end to end in the file. Nothing
// flushes on destruction, so the owner calls flush() after the last block.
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
            // Flushes as soon as another whole frame would not fit, so the buffer keeps to its
            // reserved size and a piece ends between frames. With 3 channels that is after 21845
            // frames: 65535 floats are held, and 3 more would pass 65536.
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

// Runs in the child: the render into `samples`, and its figures for the parent.
std::string renderInChild(const PluginChoice& choice, const RenderRequest& request,
                          AnonymousFile& samples)
{
    LoadedPlugin plugin(choice, static_cast<float>(request.sampleRate), request.blockSize);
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
    const RenderStats stats = plugin.play(*request.events, request.totalFrames, keep);
    // Asked after play, because a player may learn its latency there: ClapPlayer does, and would
    // still answer 0 before it.
    const std::int64_t initialDelay = plugin.latency();
    // Writes the last, partly filled piece; without this the end of the render would be missing
    // from the file.
    writer.flush();
    const double peak = peakOf(levels);
    // The peak crosses as its bit pattern, so the parent gets the very same double with no
    // rounding through text: 1.0 travels as 4607182418800017408.
    std::int64_t peakBits = 0;
    std::memcpy(&peakBits, &peak, sizeof peak);
    std::string figures;
    // readFigures takes these in this same order. The number of runs comes before the runs, since
    // it tells the reader how many pairs follow.
    appendNumbers(figures, {outputs, stats.eventsSent, initialDelay, peakBits,
                            static_cast<std::int64_t>(blocks.runs().size())});
    for (const BlockRun& run : blocks.runs())
        appendNumbers(figures, {run.start, run.frames});
    return figures;
}

void readFigures(SeparateRender& render, const std::string& figures)
{
    std::size_t at = 0;
    render.outputs = static_cast<int>(takeNumber(figures, at));
    render.eventsSent = takeNumber(figures, at);
    render.initialDelay = takeNumber(figures, at);
    const std::int64_t peakBits = takeNumber(figures, at);
    std::memcpy(&render.peak, &peakBits, sizeof render.peak);
    std::vector<BlockRun> runs(static_cast<std::size_t>(takeNumber(figures, at)));
    // Braces evaluate their items from left to right, so the start is taken before the length;
    // call parentheses would not promise that order.
    for (BlockRun& run : runs)
        run = BlockRun{takeNumber(figures, at), takeNumber(figures, at)};
    render.blocks = BlockRuns(std::move(runs));
    render.samples.rewind();
}
} // namespace

RenderLimits limitsFor(const RenderOptions& options)
{
    return RenderLimits{options.jobs > 0 ? options.jobs : processorsToRunOn(),
                        options.timeoutSeconds};
}

void requireInstrument(const Invocation& invocation, const Timeline& timeline)
{
    // Zero frames: the child loads the plug-in and checks that it is an instrument, but has no
    // sound to render.
    const RenderRequest request{invocation.options.sampleRate, 1, 0, &timeline.events};
    const std::vector<SeparateRender> opened =
        renderSeparately(invocation.plugin, {request}, limitsFor(invocation.options));
    const SeparateRender& open = opened.front();
    if (open.succeeded())
        return;
    // What a plug-in says as it fails is often the reason.
    if (open.pluginOutput.bytes() > 0)
        throw std::runtime_error(open.failure +
                                 "; the plug-in wrote first: " + open.pluginOutput.firstLine());
    throw std::runtime_error(open.failure);
}

std::vector<SeparateRender> renderSeparately(const PluginChoice& plugin,
                                             const std::vector<RenderRequest>& requests,
                                             const RenderLimits& limits)
{
    // Sized once and not resized afterwards, because the work and the output callback below refer
    // to its elements while the children run.
    std::vector<SeparateRender> renders(requests.size());
    std::vector<ChildWork> work;
    for (std::size_t i = 0; i < requests.size(); ++i)
        work.push_back([&plugin, &request = requests[i], &render = renders[i]]
                       { return renderInChild(plugin, request, render.samples); });
    ChildSettings settings;
    settings.parallel = limits.parallel;
    settings.timeoutSeconds = limits.timeoutSeconds;
    settings.ownProcessGroup = true;
    settings.output = ChildOutputTo::Parent;
    const std::vector<ChildResult> results =
        runInChildren(work, plugin.named, settings,
                      [&renders](std::size_t index, const char* bytes, std::size_t count)
                      { renders[index].pluginOutput.add(bytes, count); });
    // Figures are read for successful children only; a failed render keeps its default figures,
    // along with whatever output the plug-in wrote.
    for (std::size_t i = 0; i < renders.size(); ++i)
    {
        if (results[i].succeeded())
            readFigures(renders[i], results[i].figures);
        else
            renders[i].failure = results[i].failure;
    }
    return renders;
}
