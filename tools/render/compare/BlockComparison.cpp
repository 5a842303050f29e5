#include "tools/render/compare/BlockComparison.h"

#include "tools/render/Renderer.h"
#include "tools/render/compare/DifferenceKind.h"
#include "tools/render/compare/SampleComparison.h"
#include "tools/render/compare/SeparateRender.h"
#include "tools/render/midifile/Timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace
{
// The renders are read back in pieces of this many frames.
constexpr std::int64_t kPieceFrames = 1 << 14;
// A difference is looked at over a tenth of a second from where it begins.
constexpr double kWindowSeconds = 0.1;
// The events listed on a line, the nearest to the first differing frame.
constexpr std::size_t kListedEvents = 4;

struct Comparison
{
    const RenderOptions& options;
    const Timeline& timeline;
    std::int64_t frames;
    int labelWidth;
};

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string joined(const std::vector<std::string>& items, const char* separator = ", ")
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

std::string counted(std::int64_t count, const char* thing)
{
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string seconds(const Comparison& comparison, std::int64_t frames)
{
    return format("%.3f s",
                  static_cast<double>(frames) / static_cast<double>(comparison.options.sampleRate));
}

// "block   64: ", the sizes right-aligned.
std::string label(const Comparison& comparison, int blockSize)
{
    char text[32];
    std::snprintf(text, sizeof text, "block %*d: ", comparison.labelWidth, blockSize);
    return text;
}

std::string eventName(const std::vector<unsigned char>& bytes)
{
    struct Named
    {
        unsigned char status;
        const char* name;
        bool withNumber; // the first data byte: a key, a controller or a program
    };
    static const Named kNames[] = {
        {0x80, "note-off", true},    {0x90, "note-on", true}, {0xA0, "key pressure", true},
        {0xB0, "controller", true},  {0xC0, "program", true}, {0xD0, "channel pressure", false},
        {0xE0, "pitch bend", false}, {0xF0, "sysex", false},
    };
    const unsigned char status = bytes.front() < 0xF0 ? bytes.front() & 0xF0 : bytes.front();
    const bool released = status == 0x90 && bytes.size() > 2 && bytes[2] == 0;
    for (const Named& named : kNames)
        if (named.status == (released ? 0x80 : status))
            return std::string(named.name) +
                   (named.withNumber && bytes.size() > 1 ? " " + std::to_string(bytes[1]) : "");
    return format("status 0x%02X", status);
}

// "events within 512 frames: note-on 60 at -3, note-off 62 at +0 (+2 more)", offsets from
// `frame`.
std::string eventsNear(const std::vector<TimedEvent>& events, std::int64_t frame,
                       std::int64_t reach)
{
    const auto first = firstEventFrom(events, frame - reach);
    const auto end = firstEventFrom(events, frame + reach + 1);
    std::vector<const TimedEvent*> near;
    for (auto event = first; event != end; ++event)
        near.push_back(&*event);
    const std::size_t total = near.size();
    std::stable_sort(near.begin(), near.end(),
                     [frame](const TimedEvent* a, const TimedEvent* b)
                     { return std::llabs(a->frame - frame) < std::llabs(b->frame - frame); });
    near.resize(std::min(near.size(), kListedEvents));
    std::stable_sort(near.begin(), near.end(),
                     [](const TimedEvent* a, const TimedEvent* b) { return a->frame < b->frame; });

    std::string text = "events within " + std::to_string(reach) + " frames: ";
    if (near.empty())
        return text + "none";
    for (const TimedEvent* event : near)
        text += (event == near.front() ? "" : ", ") + eventName(event->bytes) + " at " +
                format("%+.0f", static_cast<double>(event->frame - frame));
    if (total > near.size())
        text += " (+" + std::to_string(total - near.size()) + " more)";
    return text;
}

RenderDifference compareSamples(const Comparison& comparison, SeparateRender& first,
                                SeparateRender& second)
{
    const auto window = static_cast<std::int64_t>(
        kWindowSeconds * static_cast<double>(comparison.options.sampleRate));
    SampleComparison samples(first.outputs, window);
    const auto pieceSamples = static_cast<std::size_t>(kPieceFrames * first.outputs);
    std::vector<float> firstPiece(pieceSamples);
    std::vector<float> secondPiece(pieceSamples);
    first.samples.rewind();
    second.samples.rewind();
    for (std::int64_t done = 0; done < comparison.frames; done += kPieceFrames)
    {
        const std::int64_t frames = std::min(kPieceFrames, comparison.frames - done);
        const std::size_t bytes = static_cast<std::size_t>(frames * first.outputs) * sizeof(float);
        if (first.samples.read(firstPiece.data(), bytes) != bytes ||
            second.samples.read(secondPiece.data(), bytes) != bytes)
            throw std::runtime_error("a render's temporary file ended early");
        samples.add(firstPiece.data(), secondPiece.data(), frames);
    }
    return samples.difference();
}

std::string differenceLine(const Comparison& comparison, const RenderDifference& difference,
                           std::int64_t reach, DifferenceKind kind)
{
    const std::string largest =
        std::isfinite(difference.largest)
            ? format("%.4g", difference.largest) +
                  format(" (%.1f dB against the peak)",
                         20.0 * std::log10(difference.largest / difference.peak))
            : std::string("an amount that is not finite (a sample not finite in one render only)");
    return "differs from frame " + std::to_string(difference.firstFrame) + " (" +
           seconds(comparison, difference.firstFrame) + "): " + std::to_string(difference.samples) +
           " samples differ, the largest by " + largest + "; " +
           eventsNear(comparison.timeline.events, difference.firstFrame, reach) + "; looks like " +
           kindName(kind);
}

void reportPluginOutput(const Comparison& comparison, int blockSize, const PluginOutput& output)
{
    std::fflush(stdout);
    if (output.bytes() == 0)
        return;
    const std::string last = output.lines() > 1 ? ", the last: " + output.lastLine() : "";
    std::fprintf(stderr,
                 "quelbor-render: %sthe plug-in wrote %s (%s) to stdout and stderr, the first: "
                 "%s%s\n",
                 label(comparison, blockSize).c_str(), counted(output.lines(), "line").c_str(),
                 counted(output.bytes(), "byte").c_str(), output.firstLine().c_str(), last.c_str());
}

// The render's line of the report, printed as soon as the render is compared, and the line
// on what its plug-in wrote.
void printLine(const Comparison& comparison, int blockSize, const SeparateRender& render,
               const std::string& text)
{
    std::printf("%s%s\n", label(comparison, blockSize).c_str(), text.c_str());
    reportPluginOutput(comparison, blockSize, render.pluginOutput);
}

std::string referenceLine(const Comparison& comparison, const SeparateRender& reference)
{
    return "the reference: " + std::to_string(comparison.frames) + " frames (" +
           seconds(comparison, comparison.frames) + ") at " +
           std::to_string(comparison.options.sampleRate) + " Hz, " +
           counted(reference.outputs, "output") + ", peak " + format("%.4g", reference.peak) +
           ", " + std::to_string(reference.eventsSent) + " events sent";
}

struct Tally
{
    int failed = 0;
    int compared = 0;
    std::vector<int> differing;
    std::vector<DifferenceKind> kinds; // each kind once, in the order found

    void addDifference(int blockSize, DifferenceKind kind)
    {
        differing.push_back(blockSize);
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            kinds.push_back(kind);
    }
};

void compareWithReference(const Comparison& comparison, SeparateRender& reference,
                          int referenceSize, int blockSize, SeparateRender& render, Tally& tally)
{
    if (!render.succeeded())
    {
        ++tally.failed;
        printLine(comparison, blockSize, render, "failed: " + render.failure);
        return;
    }
    ++tally.compared;
    if (render.outputs != reference.outputs)
    {
        tally.addDifference(blockSize, DifferenceKind::Other);
        printLine(comparison, blockSize, render,
                  "differs: " + counted(render.outputs, "output") + " against " +
                      std::to_string(reference.outputs));
        return;
    }
    const RenderDifference difference = compareSamples(comparison, reference, render);
    if (difference.identical())
    {
        printLine(comparison, blockSize, render, "identical");
        return;
    }
    const DifferenceKind kind =
        kindOf(difference, reference.blocks, render.blocks, comparison.timeline.events);
    tally.addDifference(blockSize, kind);
    printLine(comparison, blockSize, render,
              differenceLine(comparison, difference, std::max(referenceSize, blockSize), kind));
}

std::string verdictLine(const Tally& tally, int renders)
{
    std::vector<std::string> parts;
    if (tally.failed > 0)
        parts.push_back(std::to_string(tally.failed) + " of " + std::to_string(renders) +
                        " renders failed");
    if (!tally.differing.empty())
    {
        std::vector<std::string> sizes;
        for (const int size : tally.differing)
            sizes.push_back(std::to_string(size));
        std::vector<std::string> kinds;
        for (const DifferenceKind kind : tally.kinds)
            kinds.push_back(kindName(kind));
        parts.push_back("differs at " + std::to_string(tally.differing.size()) + " of " +
                        std::to_string(tally.compared) + " block sizes (" + joined(sizes) +
                        "): " + joined(kinds));
    }
    else if (tally.compared > 0)
        parts.push_back(tally.failed > 0 ? "the others are identical"
                                         : "identical at every block size");
    return joined(parts, "; ");
}
} // namespace

BlockSizeOutcome compareBlockSizes(const Invocation& invocation, const Timeline& timeline,
                                   const std::vector<int>& sizes, const char* verdictLabel)
{
    const RenderOptions& options = invocation.options;
    const int widest = *std::max_element(sizes.begin(), sizes.end());
    const Comparison comparison{options, timeline, renderLength(timeline, options),
                                static_cast<int>(std::to_string(widest).size())};
    std::vector<RenderRequest> requests;
    for (const int size : sizes)
        requests.push_back(
            RenderRequest{options.sampleRate, size, comparison.frames, &timeline.events});
    std::vector<SeparateRender> renders =
        renderSeparately(invocation.plugin, requests, limitsFor(options));

    // The first size that rendered is the reference; those before it failed.
    Tally tally;
    std::size_t reference = 0;
    for (; reference < renders.size() && !renders[reference].succeeded(); ++reference)
    {
        ++tally.failed;
        printLine(comparison, sizes[reference], renders[reference],
                  "failed: " + renders[reference].failure);
    }
    BlockSizeOutcome outcome{static_cast<int>(sizes.size()), tally.failed, 0, false};
    if (reference == renders.size())
    {
        std::printf("%severy render failed\n", verdictLabel);
        return outcome;
    }
    printLine(comparison, sizes[reference], renders[reference],
              referenceLine(comparison, renders[reference]));
    for (std::size_t i = reference + 1; i < sizes.size(); ++i)
        compareWithReference(comparison, renders[reference], sizes[reference], sizes[i], renders[i],
                             tally);
    outcome.failed = tally.failed;
    outcome.differing = static_cast<int>(tally.differing.size());
    outcome.silent = renders[reference].peak == 0.0 && outcome.differing == 0;
    const std::string verdict =
        outcome.silent ? "every render is silent: the instrument made no sound, so the "
                         "comparison shows nothing"
                       : verdictLine(tally, static_cast<int>(sizes.size()));
    std::printf("%s%s\n", verdictLabel, verdict.c_str());
    return outcome;
}

ComparisonVerdict compareBlockSizes(const Invocation& invocation)
{
    const BlockSizeOutcome outcome = compareBlockSizes(
        invocation, readTimeline(invocation), invocation.options.compareBlocks, "verdict: ");
    if (outcome.failed > 0 || outcome.silent)
        return ComparisonVerdict::RenderFailed;
    return outcome.differing > 0 ? ComparisonVerdict::Differs : ComparisonVerdict::Identical;
}
