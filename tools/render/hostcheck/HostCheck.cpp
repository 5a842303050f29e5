#include "tools/render/hostcheck/HostCheck.h"

#include "tools/render/LoadedPlugin.h"
#include "tools/render/Renderer.h"
#include "tools/render/compare/SeparateRender.h"
#include "tools/render/hostcheck/ExpectedNotes.h"
#include "tools/render/hostcheck/HostProbe.h"
#include "tools/render/hostcheck/Recording.h"
#include "tools/render/midifile/MidiFileReader.h"
#include "tools/render/system/OutputFile.h"
#include "tools/render/system/StandardStreams.h"
#include "tools/render/system/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace
{
constexpr double kProbeTempo = 60.0 * 1e6 / hostprobe::kMicrosecondsPerQuarter;

// The first channel of the exact render.
std::vector<float> exactRender(const RenderOptions& options, const Timeline& timeline)
{
    const std::int64_t frames = renderLength(timeline, options);
    const RenderRequest request{pluginPathFor(options.plugin),
                                "",
                                options.sampleRate,
                                options.blockSize,
                                frames,
                                &timeline.events};
    std::vector<SeparateRender> renders = renderSeparately({request}, limitsFor(options));
    SeparateRender& render = renders.front();
    if (!render.succeeded())
        throw std::runtime_error(render.failure);
    const std::string bytes = render.samples.contents();
    const auto channels = static_cast<std::size_t>(render.outputs);
    std::vector<float> first(static_cast<std::size_t>(frames));
    for (std::size_t frame = 0; frame < first.size(); ++frame)
        std::memcpy(&first[frame], bytes.data() + frame * channels * sizeof(float), sizeof(float));
    return first;
}

void print(const std::string& line)
{
    std::printf("%s\n", shownInOneLine(line).c_str());
}
} // namespace

void writeHostProbe(const RenderOptions& options)
{
    const std::vector<unsigned char> bytes = hostProbeFile();
    const std::string name = outputName(options.output);
    try
    {
        OutputFile file(options.output);
        if (writeAll(file.descriptor(), bytes.data(), bytes.size()) != bytes.size())
            throw OutputFileError(std::string("cannot write: ") + std::strerror(errno));
        file.commit();
    }
    catch (const std::exception& error)
    {
        throw std::runtime_error(name + ": " + error.what());
    }
}

HostVerdict checkHost(const RenderOptions& options)
{
    Recording recording;
    try
    {
        recording = readRecording(options.recording);
    }
    catch (const std::exception& error)
    {
        print(std::string("verdict: cannot be checked: ") + error.what());
        return HostVerdict::CannotCheck;
    }
    if (recording.sampleRate < RenderOptions::kMinSampleRate ||
        recording.sampleRate > RenderOptions::kMaxSampleRate)
    {
        print("verdict: cannot be checked: " + options.recording + ": a rate of " +
              std::to_string(recording.sampleRate) + " Hz, outside " +
              std::to_string(RenderOptions::kMinSampleRate) + " to " +
              std::to_string(RenderOptions::kMaxSampleRate));
        return HostVerdict::CannotCheck;
    }
    RenderOptions atItsRate = options;
    atItsRate.sampleRate = recording.sampleRate;
    const Timeline timeline =
        options.input.empty() ? buildTimeline(parseMidiFile(hostProbeFile()), recording.sampleRate)
                              : readTimeline(atItsRate);
    const std::vector<float> exact = exactRender(atItsRate, timeline);
    const std::vector<ExpectedNote> notes =
        expectedNotes(timeline.events, static_cast<std::int64_t>(exact.size()));
    const HostFindings findings =
        checkRecording({&recording, &exact, &notes, options.input.empty() ? kProbeTempo : 0.0});
    for (const std::string& line : findings.lines)
        print(line);
    return findings.verdict;
}
