#include "tools/render/Renderer.h"

#include "tools/render/LoadedPlugin.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/audio/StandardStreams.h"
#include "tools/render/audio/WavWriter.h"
#include "tools/render/midifile/MidiFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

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
            std::fprintf(stderr, "quelbor-render: %s: warning: %s\n", name.c_str(), repair.c_str());
        return buildTimeline(file, options.sampleRate);
    }
    catch (const MidiFileError& error)
    {
        throw aboutFile(name, error);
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

std::string levelList(const ChannelLevels& levels, double (ChannelLevels::*level)(int) const)
{
    std::string list;
    for (int channel = 0; channel < levels.channels(); ++channel)
    {
        char value[32];
        std::snprintf(value, sizeof value, "%s%.4f", channel == 0 ? "" : " ",
                      (levels.*level)(channel));
        list += value;
    }
    return list;
}
} // namespace

RenderReport renderMidiFile(const RenderOptions& options)
{
    const Timeline timeline = readTimeline(options);
    LoadedPlugin plugin(pluginPathFor(options.plugin), static_cast<float>(options.sampleRate),
                        options.blockSize);
    const int outputs = plugin.outputsToRender();
    const std::int64_t frames = renderLength(timeline, options);
    RenderReport report{outputName(options.output), frames, options.sampleRate, options.format,
                        ChannelLevels(outputs),     0};
    try
    {
        WavWriter writer(options.output, WavLayout{outputs, static_cast<int>(options.sampleRate),
                                                   options.format, frames});
        ProgressBar progress(frames, !options.quiet);
        const auto keep = [&](const RenderedBlock& block)
        {
            report.levels.add(block.outputs, block.frames);
            writer.write(block.outputs, block.frames);
        };
        report.eventsSent =
            plugin
                .play(timeline.events, frames, keep,
                      [&progress](std::int64_t framesDone) { progress.update(framesDone); })
                .eventsSent;
        writer.commit();
    }
    catch (const OutputFileError& error)
    {
        throw aboutFile(outputName(options.output), error);
    }
    return report;
}

std::string summaryLine(const RenderReport& report)
{
    char line[256];
    std::snprintf(line, sizeof line, "%.3f s, %lld frames at %lld Hz, %s",
                  static_cast<double>(report.frames) / static_cast<double>(report.sampleRate),
                  static_cast<long long>(report.frames), static_cast<long long>(report.sampleRate),
                  formatName(report.format));
    return report.output + ": " + line + "; peak " +
           levelList(report.levels, &ChannelLevels::peak) + ", RMS " +
           levelList(report.levels, &ChannelLevels::rms) + "; " +
           std::to_string(report.eventsSent) + " events sent";
}
