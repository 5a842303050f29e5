#include "tools/render/Renderer.h"

#include "tools/render/LoadedPlugin.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/midifile/MidiFileReader.h"
#include "tools/render/system/ChildProcess.h"
#include "tools/render/system/Interrupts.h"
#include "tools/render/system/StandardStreams.h"
#include "tools/render/system/WriteAll.h"
#include "tools/render/wav/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

ChannelLevels::ChannelLevels(int channels)
    : peaks(static_cast<std::size_t>(channels), 0.0),
      sumsOfSquares(static_cast<std::size_t>(channels), 0.0)
{
}

void ChannelLevels::add(const float* const* channels, int count)
{
    for (std::size_t channel = 0; channel < peaks.size(); ++channel)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            const double sample = channels[channel][frame];
            if (!std::isfinite(sample))
            {
                if (nonFinite++ == 0 || frames + frame < firstNonFinite)
                    firstNonFinite = frames + frame;
                continue;
            }
            peaks[channel] = std::max(peaks[channel], std::fabs(sample));
            sumsOfSquares[channel] += sample * sample;
        }
    }
    frames += count;
}

double ChannelLevels::rms(int channel) const
{
    if (frames == 0)
        return 0.0;
    return std::sqrt(sumsOfSquares[static_cast<std::size_t>(channel)] /
                     static_cast<double>(frames));
}

namespace
{
std::runtime_error aboutFile(const std::string& file, const std::exception& error)
{
    return std::runtime_error(file + ": " + error.what());
}
} // namespace

Timeline readTimeline(const RenderOptions& options)
{
    const std::string name = inputName(options.input);
    try
    {
        const MidiFile file = readMidiFile(options.input, options.strict ? DamagePolicy::Refuse
                                                                         : DamagePolicy::Repair);
        for (const std::string& repair : file.repairs)
            std::fprintf(stderr, "quelbor-render: %s: warning: %s\n", shownInOneLine(name).c_str(),
                         repair.c_str());
        return buildTimeline(file, options.sampleRate);
    }
    catch (const MidiFileError& error)
    {
        throw aboutFile(name, error);
    }
    catch (const std::bad_alloc&)
    {
        throw std::runtime_error(name + ": not enough memory to read it");
    }
}

std::int64_t renderLength(const Timeline& timeline, const RenderOptions& options)
{
    const auto tailFrames =
        static_cast<std::int64_t>(std::llround(options.tailSeconds * options.sampleRate));
    const std::int64_t afterLastSent =
        timeline.events.empty() ? 0 : timeline.events.back().frame + 1;
    return std::max(timeline.endFrame + tailFrames, afterLastSent);
}

namespace
{
const char* formatName(SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::Pcm16:
        return "16-bit integer";
    case SampleFormat::Pcm24:
        return "24-bit integer";
    case SampleFormat::Float32:
        break;
    }
    return "32-bit float";
}

// printf's figure, however many characters it takes.
std::string figure(const char* format, double value)
{
    const int length = std::snprintf(nullptr, 0, format, value);
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(text.size() - 1);
    return text;
}

std::string levelList(const std::vector<double>& levels)
{
    std::string list;
    for (const double level : levels)
        list += (list.empty() ? "" : " ") + figure("%.4f", level);
    return list;
}

// What the child hands back: the outcome, then the report's figures or the failure's message.
constexpr std::int64_t kRendered = 1;
constexpr std::int64_t kFailed = 2;
// Far less than a pipe holds, so the child never waits for its parent to read.
constexpr std::size_t kLongestFailure = 16384;

RenderReport renderHere(const RenderOptions& options, const Timeline& timeline, std::int64_t frames)
{
    const std::string outputShown = outputName(options.output);
    try
    {
        OutputFile output(options.output);
        LoadedPlugin plugin(pluginPathFor(options.plugin), options.preset,
                            static_cast<float>(options.sampleRate), options.blockSize);
        const int outputs = plugin.outputsToRender();
        const WavLayout layout{outputs, static_cast<int>(options.sampleRate), options.format,
                               frames};
        output.reserve(wavFileBytes(layout));
        WavWriter writer(output, layout);
        ChannelLevels levels(outputs);
        ProgressBar progress(frames, !options.quiet);
        const auto keep = [&](const RenderedBlock& block)
        {
            levels.add(block.outputs, block.frames);
            writer.write(block.outputs, block.frames);
        };
        const RenderStats stats =
            plugin.play(timeline.events, frames, keep,
                        [&progress](std::int64_t framesDone) { progress.update(framesDone); });
        writer.commit();
        RenderReport report{outputShown,
                            frames,
                            options.sampleRate,
                            options.format,
                            {},
                            {},
                            stats.eventsSent,
                            levels.nonFiniteSamples(),
                            levels.firstNonFiniteFrame()};
        for (int channel = 0; channel < outputs; ++channel)
        {
            report.peaks.push_back(levels.peak(channel));
            report.rmsLevels.push_back(levels.rms(channel));
        }
        return report;
    }
    catch (const OutputFileError& error)
    {
        throw aboutFile(outputShown, error);
    }
}

std::string reportMessage(const RenderReport& report)
{
    std::string message;
    appendNumbers(message,
                  {kRendered, report.eventsSent, report.nonFiniteSamples,
                   report.firstNonFiniteFrame, static_cast<std::int64_t>(report.peaks.size())});
    for (std::size_t channel = 0; channel < report.peaks.size(); ++channel)
    {
        appendReal(message, report.peaks[channel]);
        appendReal(message, report.rmsLevels[channel]);
    }
    return message;
}

// The child's whole life. It ends with _exit, so that nothing of the tool's (buffers, handlers
// registered with atexit) runs twice. Its outcome fits in the pipe, which its parent reads once
// it has ended.
[[noreturn]] void renderAsChild(const RenderOptions& options, const Timeline& timeline,
                                std::int64_t frames, int result)
{
    int status = 0;
    std::string message;
    try
    {
        message = reportMessage(renderHere(options, timeline, frames));
    }
    catch (const std::exception& error)
    {
        appendNumbers(message, {kFailed});
        message += std::string(error.what()).substr(0, kLongestFailure);
        status = 1;
    }
    std::fflush(nullptr);
    writeAll(result, message.data(), message.size());
    _exit(status);
}

RenderReport reportOf(const std::string& result, int status, const RenderOptions& options,
                      std::int64_t frames)
{
    std::size_t at = 0;
    const std::int64_t outcome = takeNumber(result, at);
    if (outcome == kFailed)
        throw std::runtime_error(result.substr(at));
    if (outcome != kRendered || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE)
        {
            std::signal(SIGPIPE, SIG_DFL);
            std::raise(SIGPIPE);
        }
        throw std::runtime_error(endingOfRender(status, pluginPathFor(options.plugin)));
    }
    RenderReport report{
        outputName(options.output), frames, options.sampleRate, options.format, {}, {}, 0, 0, 0};
    report.eventsSent = takeNumber(result, at);
    report.nonFiniteSamples = takeNumber(result, at);
    report.firstNonFiniteFrame = takeNumber(result, at);
    const std::int64_t channels = takeNumber(result, at);
    for (std::int64_t channel = 0; channel < channels; ++channel)
    {
        report.peaks.push_back(takeReal(result, at));
        report.rmsLevels.push_back(takeReal(result, at));
    }
    return report;
}
} // namespace

RenderReport renderMidiFile(const RenderOptions& options)
{
    const Timeline timeline = readTimeline(options);
    const std::int64_t frames = renderLength(timeline, options);
    const Pipe result = makePipe();
    const pid_t child = startChildProcess();
    if (child == 0)
        renderAsChild(options, timeline, frames, result.write);
    close(result.write);
    forwardInterruptsTo(child);
    const std::optional<int> status = waitForChild(child, options.timeoutSeconds);
    forwardInterruptsTo(0);
    // Read once the child has ended: a process the plug-in started may hold the pipe open.
    std::string message;
    fcntl(result.read, F_SETFL, O_NONBLOCK);
    readAvailable(result.read, [&message](const char* bytes, std::size_t count)
                  { message.append(bytes, count); });
    close(result.read);
    if (!status)
        throw std::runtime_error(
            pluginPathFor(options.plugin) + ": the render did not finish within " +
            figure("%g", options.timeoutSeconds) + " s (the time limit, --timeout)");
    return reportOf(message, *status, options, frames);
}

std::string summaryLine(const RenderReport& report)
{
    return report.output + ": " +
           figure("%.3f",
                  static_cast<double>(report.frames) / static_cast<double>(report.sampleRate)) +
           " s, " + std::to_string(report.frames) + " frames at " +
           std::to_string(report.sampleRate) + " Hz, " + formatName(report.format) + "; peak " +
           levelList(report.peaks) + ", RMS " + levelList(report.rmsLevels) + "; " +
           std::to_string(report.eventsSent) + " events sent";
}

std::string nonFiniteWarning(const RenderReport& report)
{
    if (report.nonFiniteSamples == 0)
        return "";
    return report.output + ": warning: " + std::to_string(report.nonFiniteSamples) +
           " samples are not finite numbers (NaN or infinite), the first at frame " +
           std::to_string(report.firstNonFiniteFrame) +
           (report.format == SampleFormat::Float32 ? "; written as they are"
                                                   : "; written as silence") +
           ", and left out of the peak and RMS";
}
