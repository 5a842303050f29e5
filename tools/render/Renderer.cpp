/*
 * Turns a MIDI file into a WAV file and a report of its levels. The calling process reads the
 * events and fixes the length; a child process then runs the plug-in, and each block it renders
 * goes to the level meter and to the WAV writer. The child's measurements come back as a string,
 * written by figuresOf and read by reportOf, so these two must agree on its order. The rest of the
 * report is filled in again from the invocation, which both processes have.
 */
#include "tools/render/Renderer.h"

#include "tools/render/LoadedPlugin.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/midifile/MidiFileReader.h"
#include "tools/render/system/ChildProcess.h"
#include "tools/render/system/ChildRender.h"
#include "tools/render/system/Messages.h"
#include "tools/render/wav/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>

ChannelLevels::ChannelLevels(int channels)
    : peaks(static_cast<std::size_t>(channels), 0.0),
      sumsOfSquares(static_cast<std::size_t>(channels), 0.0)
{
}

// Scans one channel after another, so frames, the total of the earlier blocks, serves as the
// offset of this block until all channels are done.
void ChannelLevels::add(const float* const* channels, int count)
{
    for (std::size_t channel = 0; channel < peaks.size(); ++channel)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            const double sample = channels[channel][frame];
            if (!std::isfinite(sample))
            {
                // A later channel can hold an earlier bad frame: with a NaN at frame 7 of channel
                // 0 and at frame 3 of channel 1, the second test moves the first from 7 back to 3.
                if (nonFinite++ == 0 || frames + frame < firstNonFinite)
                    firstNonFinite = frames + frame;
                // A NaN added to the sum would stay there and spoil the RMS of the whole render.
                // The skipped sample still counts as a frame in the mean, which is what makes it
                // silence.
                continue;
            }
            peaks[channel] = std::max(peaks[channel], std::fabs(sample));
            sumsOfSquares[channel] += sample * sample;
        }
    }
    // Advanced once a block, not once a channel; rms() divides by it for each channel.
    frames += count;
}

double ChannelLevels::rms(int channel) const
{
    // Avoids 0 / 0, which would be NaN.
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

Timeline readTimeline(const Invocation& invocation)
{
    const RenderOptions& options = invocation.options;
    const std::string& name = invocation.input.shown;
    try
    {
        const MidiFile file = readMidiFile(invocation.input, options.strict ? DamagePolicy::Refuse
                                                                            : DamagePolicy::Repair);
        for (const std::string& repair : file.repairs)
            std::fprintf(stderr, "quelbor-render: %s: warning: %s\n", shownInOneLine(name).c_str(),
                         repair.c_str());
        // Stays inside the try so that a MidiFileError or a lack of memory at this step is also
        // reported under the file's name.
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
    // Relies on the events being in frame order, so that the last one has the highest frame. The +
    // 1 turns a frame number into a length: an event at frame 1000 needs 1001 frames.
    const std::int64_t afterLastSent =
        timeline.events.empty() ? 0 : timeline.events.back().frame + 1;
    // With the end at frame 44100 and a tail of 2 s at 44100 Hz this gives 132300. With no tail
    // and an event on the end frame itself, the second value wins by one frame.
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
        // Leaves the switch for the return below it, so that every path returns a name without a
        // default case, which would keep compilers from warning about a format not listed.
        break;
    }
    return "32-bit float";
}

std::string levelList(const std::vector<double>& levels)
{
    std::string list;
    for (const double level : levels)
        list += (list.empty() ? "" : " ") + figure("%.4f", level);
    return list;
}

RenderReport renderHere(const Invocation& invocation, const Timeline& timeline, std::int64_t frames)
{
    const RenderOptions& options = invocation.options;
    const std::string& outputShown = invocation.output.shown;
    try
    {
        OutputFile output(invocation.output);
        // Held by pointer so that it can be destroyed before the commit, not at the end of the
        // scope.
        auto plugin = std::make_unique<LoadedPlugin>(
            invocation.plugin, static_cast<float>(options.sampleRate), options.blockSize);
        const int outputs = plugin->outputsToRender();
        const WavLayout layout{outputs, static_cast<int>(options.sampleRate), options.format,
                               frames};
        output.reserve(wavFileBytes(layout));
        WavWriter writer(output, layout);
        ChannelLevels levels(outputs);
        ProgressBar progress(frames, !options.quiet);
        // Levels are taken from the plug-in's own floats, so a peak above 1 shows in the report
        // even where an integer format clips it.
        const auto keep = [&](const RenderedBlock& block)
        {
            levels.add(block.outputs, block.frames);
            writer.write(block.outputs, block.frames);
        };
        const RenderStats stats =
            plugin->play(timeline.events, frames, keep,
                         [&progress](std::int64_t framesDone) { progress.update(framesDone); });
        // A plug-in that crashes as it is closed or unloaded fails the render: the old file stays.
        plugin.reset();
        writer.commit();
        // Initialised by position, so the values must follow the order of RenderReport's fields;
        // the two empty lists are filled by the loop below.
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
        // Output errors come without a file name, so it is added here; the plug-in's errors
        // already carry its path and pass through unchanged.
        throw aboutFile(outputShown, error);
    }
}

std::string figuresOf(const RenderReport& report)
{
    std::string figures;
    // The channel count goes before the levels, so that reportOf knows how many pairs follow: a
    // stereo render gives four whole numbers, then peak, RMS, peak, RMS.
    appendNumbers(figures, {report.eventsSent, report.nonFiniteSamples, report.firstNonFiniteFrame,
                            static_cast<std::int64_t>(report.peaks.size())});
    for (std::size_t channel = 0; channel < report.peaks.size(); ++channel)
    {
        appendReal(figures, report.peaks[channel]);
        appendReal(figures, report.rmsLevels[channel]);
    }
    return figures;
}

RenderReport reportOf(const std::string& figures, const Invocation& invocation, std::int64_t frames)
{
    const RenderOptions& options = invocation.options;
    RenderReport report{
        invocation.output.shown, frames, options.sampleRate, options.format, {}, {}, 0, 0, 0};
    // The reading position, carried from one take to the next; each call must match the one that
    // wrote the value in figuresOf.
    std::size_t at = 0;
    report.eventsSent = takeNumber(figures, at);
    report.nonFiniteSamples = takeNumber(figures, at);
    report.firstNonFiniteFrame = takeNumber(figures, at);
    const std::int64_t channels = takeNumber(figures, at);
    for (std::int64_t channel = 0; channel < channels; ++channel)
    {
        report.peaks.push_back(takeReal(figures, at));
        report.rmsLevels.push_back(takeReal(figures, at));
    }
    return report;
}
} // namespace

RenderReport renderMidiFile(const Invocation& invocation)
{
    // Both steps come before the child is started, so an unreadable MIDI file throws straight from
    // here and the child finds the timeline ready.
    const Timeline timeline = readTimeline(invocation);
    const std::int64_t frames = renderLength(timeline, invocation.options);
    ChildSettings settings;
    settings.timeoutSeconds = invocation.options.timeoutSeconds;
    settings.interruptsForwarded = true;
    settings.ownProcessGroup = true;
    // One job is passed, so front() is its result.
    const ChildResult result =
        runInChildren({[&] { return figuresOf(renderHere(invocation, timeline, frames)); }},
                      invocation.plugin.named, settings)
            .front();
    if (result.succeeded())
        return reportOf(result.figures, invocation, frames);
    // The WAV file went to a pipe whose reader has gone: the tool ends as the child did.
    if (!result.saidWhy && WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGPIPE)
    {
        // Back to the default action first: with SIGPIPE ignored or handled, raise() would return
        // and the tool would go on.
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    throw std::runtime_error(result.failure);
}

std::string summaryLine(const RenderReport& report)
{
    // The seconds are those of the file written, tail included, not of the music alone.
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
    // The count is of samples but the position is a frame: a stereo render with both channels bad
    // at frame 1000 reports 2 samples.
    return report.output + ": warning: " + std::to_string(report.nonFiniteSamples) +
           " samples are not finite numbers (NaN or infinite), the first at frame " +
           std::to_string(report.firstNonFiniteFrame) +
           (report.format == SampleFormat::Float32 ? "; written as they are"
                                                   : "; written as silence") +
           ", and left out of the peak and RMS";
}
