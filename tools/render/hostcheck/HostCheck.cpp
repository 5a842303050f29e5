/*
 * Sets a host's recording of Quelbor against a render made here, and writes the MIDI file that
 * such a recording can be made from. A check reads the recording first, because its sample rate
 * decides the rate of the timeline and of the render. That timeline yields both the exact samples
 * and the expected notes, which go to checkRecording along with the recording. A recording that
 * cannot be loaded or whose rate is out of range ends in a printed verdict, while failures in the
 * MIDI file or the render leave as exceptions.
 */
#include "tools/render/hostcheck/HostCheck.h"

#include "tools/render/Renderer.h"
#include "tools/render/compare/SeparateRender.h"
#include "tools/render/hostcheck/ExpectedNotes.h"
#include "tools/render/hostcheck/HostProbe.h"
#include "tools/render/hostcheck/Recording.h"
#include "tools/render/midifile/MidiFileReader.h"
#include "tools/render/system/Messages.h"
#include "tools/render/system/OutputFile.h"
#include "tools/render/system/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace
{
constexpr double kProbeTempo = 60.0 * 1e6 / hostprobe::kMicrosecondsPerQuarter;

// The first channel of the exact render, made without the preset.
std::vector<float> exactRender(const Invocation& invocation, const Timeline& timeline)
{
    const RenderOptions& options = invocation.options;
    const std::int64_t frames = renderLength(timeline, options);
    const RenderRequest request{options.sampleRate, options.blockSize, frames, &timeline.events};
    PluginChoice plugin = invocation.plugin;
    plugin.preset.clear();
    std::vector<SeparateRender> renders = renderSeparately(plugin, {request}, limitsFor(options));
    SeparateRender& render = renders.front();
    if (!render.succeeded())
        throw std::runtime_error(render.failure);
    const std::string bytes = render.samples.contents();
    const auto channels = static_cast<std::size_t>(render.outputs);
    std::vector<float> first(static_cast<std::size_t>(frames));
    // The samples are interleaved floats held as raw bytes, so with two outputs the first channel
    // of frame 3 starts at byte 3 * 2 * 4 = 24. Copying with memcpy makes no demand on the
    // alignment of the string's buffer.
    for (std::size_t frame = 0; frame < first.size(); ++frame)
        std::memcpy(&first[frame], bytes.data() + frame * channels * sizeof(float), sizeof(float));
    return first;
}

void print(const std::string& line)
{
    std::printf("%s\n", shownInOneLine(line).c_str());
}
} // namespace

void writeHostProbe(const Invocation& invocation)
{
    const std::vector<unsigned char> bytes = hostProbeFile();
    const std::string& name = invocation.output.shown;
    try
    {
        OutputFile file(invocation.output);
        // A count short of the whole file means failure, with the reason taken from errno. The
        // throw skips the commit, which is reached only once all bytes are written.
        if (writeAll(file.descriptor(), bytes.data(), bytes.size()) != bytes.size())
            throw OutputFileError(std::string("cannot write: ") + std::strerror(errno));
        file.commit();
    }
    catch (const std::exception& error)
    {
        throw std::runtime_error(name + ": " + error.what());
    }
}

HostVerdict checkHost(const Invocation& invocation)
{
    const RenderOptions& options = invocation.options;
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
    Invocation atItsRate = invocation;
    atItsRate.options.sampleRate = recording.sampleRate;
    // An empty input path selects the probe, which is built and parsed in memory, so no probe file
    // has to exist on disk.
    const bool probe = invocation.input.path.empty();
    const Timeline timeline =
        probe ? buildTimeline(parseMidiFile(hostProbeFile()), recording.sampleRate)
              : readTimeline(atItsRate);
    const std::vector<float> exact = exactRender(atItsRate, timeline);
    const std::vector<ExpectedNote> notes =
        expectedNotes(timeline.events, static_cast<std::int64_t>(exact.size()));
    // The input holds pointers, so the recording, the render and the notes must outlive this call.
    const HostFindings findings =
        checkRecording({&recording, &exact, &notes, probe ? kProbeTempo : 0.0});
    for (const std::string& line : findings.lines)
        print(line);
    return findings.verdict;
}
