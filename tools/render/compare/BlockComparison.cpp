/*
 * Renders one timeline at several block sizes and reports how each render differs from a
 * reference, the first size that rendered. The renders come back together, the first size twice;
 * the repeat is checked first, since a plug-in that differs from itself makes the other
 * comparisons meaningless. Each remaining render then becomes a SizeResult, the kinds of
 * difference are settled across all the results, and only then are the lines printed and the
 * outcome and verdict built from them. A Comparison carries what these steps share.
 */
#include "tools/render/compare/BlockComparison.h"

#include "tools/render/Renderer.h"
#include "tools/render/compare/DifferenceKind.h"
#include "tools/render/compare/Levels.h"
#include "tools/render/compare/SampleComparison.h"
#include "tools/render/compare/SeparateRender.h"
#include "tools/render/midifile/Timeline.h"
#include "tools/render/system/Messages.h"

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

// What stays the same through one comparison. It refers to the caller's options and timeline,
// which must outlive it.
struct Comparison
{
    const RenderOptions& options;
    const Timeline& timeline;
    // The length of each render in frames, the same at every block size, so that two renders can
    // be read side by side to the end.
    std::int64_t frames;
    // The digits of the largest block size: 4 when it is 1024, so that 64 is padded to the same
    // width.
    int labelWidth;
};

std::string joined(const std::vector<std::string>& items, const char* separator = ", ")
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

std::string seconds(const Comparison& comparison, std::int64_t frames)
{
    // Converted to floating point before dividing, to keep the fraction: 22050 frames at 44100 Hz
    // give "0.500 s".
    return figure("%.3f s",
                  static_cast<double>(frames) / static_cast<double>(comparison.options.sampleRate));
}

// "block   64: ", the sizes right-aligned.
std::string label(const Comparison& comparison, int blockSize)
{
    char text[32];
    std::snprintf(text, sizeof text, "block %*d: ", comparison.labelWidth, blockSize);
    return text;
}

// Names an event by its status byte and, where it helps, its first data byte. `bytes` must not be
// empty. A status that is not in the table is given in hexadecimal.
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
    // Below 0xF0 the low four bits are the channel and are dropped, so 0x93 is looked up as 0x90.
    // From 0xF0 up they are part of the status and are kept.
    const unsigned char status = bytes.front() < 0xF0 ? bytes.front() & 0xF0 : bytes.front();
    // A note-on of velocity 0 is a note-off in MIDI: the bytes 0x90, 60, 0 are listed as "note-off
    // 60".
    const bool released = status == 0x90 && bytes.size() > 2 && bytes[2] == 0;
    for (const Named& named : kNames)
        if (named.status == (released ? 0x80 : status))
            return std::string(named.name) +
                   (named.withNumber && bytes.size() > 1 ? " " + std::to_string(bytes[1]) : "");
    return "status " + hexByte(status);
}

// "events within 512 frames: note-on 60 at -3, note-off 62 at +0 (+2 more)", offsets from
// `frame`.
std::string eventsNear(const std::vector<TimedEvent>& events, std::int64_t frame,
                       std::int64_t reach)
{
    const auto first = firstEventFrom(events, frame - reach);
    // The 1 added takes in the events at the far end: with frame 1000 and reach 512, the range
    // runs from 488 to 1512, both included.
    const auto end = firstEventFrom(events, frame + reach + 1);
    std::vector<const TimedEvent*> near;
    for (auto event = first; event != end; ++event)
        near.push_back(&*event);
    const std::size_t total = near.size();
    // Sorted twice: by distance to choose which events to keep, then by frame to list them in
    // playing order. Offsets -3, 0, +2, +5 and +9 keep the first four and end with "(+1 more)". A
    // stable sort leaves events of one frame in the order of the timeline.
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
                figure("%+.0f", static_cast<double>(event->frame - frame));
    if (total > near.size())
        text += " (+" + std::to_string(total - near.size()) + " more)";
    return text;
}

// Reads both renders from their beginning in step, one piece at a time, so that a long render is
// never held whole in memory. Both must have the same number of outputs, which the callers check
// first, because the buffers and byte counts are taken from `first` alone.
RenderDifference compareSamples(const Comparison& comparison, SeparateRender& first,
                                SeparateRender& second)
{
    // At 48000 Hz the window is 4800 frames.
    const auto window = static_cast<std::int64_t>(
        kWindowSeconds * static_cast<double>(comparison.options.sampleRate));
    SampleComparison samples(first.outputs, window);
    const auto pieceSamples = static_cast<std::size_t>(kPieceFrames * first.outputs);
    std::vector<float> firstPiece(pieceSamples);
    std::vector<float> secondPiece(pieceSamples);
    // The reference is read again for each size it is compared with, so the reading must start
    // over each time.
    first.samples.rewind();
    second.samples.rewind();
    for (std::int64_t done = 0; done < comparison.frames; done += kPieceFrames)
    {
        // The last piece may be shorter: 40000 frames are read as 16384, 16384 and 7232.
        const std::int64_t frames = std::min(kPieceFrames, comparison.frames - done);
        const std::size_t bytes = static_cast<std::size_t>(frames * first.outputs) * sizeof(float);
        // A short read would leave samples of the previous piece in the buffer, and comparing
        // those would give a false result, so it ends the comparison.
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
    // An infinite or undefined difference has no level in decibels, so it is put in words.
    const std::string largest =
        std::isfinite(difference.largest)
            ? dbfs(difference.largest) + " (" +
                  decibelsAgainst(difference.largest, difference.peak) + " against the peak)"
            : std::string("an amount that is not finite (a sample not finite in one render only)");
    return "differs from frame " + std::to_string(difference.firstFrame) + " (" +
           seconds(comparison, difference.firstFrame) + "): " + std::to_string(difference.samples) +
           " samples differ, the largest by " + largest + "; " +
           eventsNear(comparison.timeline.events, difference.firstFrame, reach) + "; looks like " +
           kindName(kind);
}

void reportPluginOutput(const Comparison& comparison, int blockSize, const PluginOutput& output)
{
    // stdout is flushed before anything goes to stderr, so that the render's line comes before the
    // plug-in's when both go to one terminal or file. It happens even when the plug-in wrote
    // nothing, so the line shows at once.
    std::fflush(stdout);
    if (output.bytes() == 0)
        return;
    // With a single line, the first is also the last and is not repeated.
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
           counted(reference.outputs, "output") + ", peak " + dbfs(reference.peak) + ", " +
           std::to_string(reference.eventsSent) + " events sent";
}

// What one block size's render gave against the reference.
struct SizeResult
{
    int blockSize;
    // Points into the vector of renders in compareBlockSizes, which must not change size while
    // results are in use.
    SeparateRender* render;
    enum
    {
        Failed,
        OtherOutputs,
        Identical,
        Differs,
    } state;
    // Filled in only when the samples were compared, that is for Identical and Differs.
    RenderDifference difference;
    // Keeps this value unless the state is Differs.
    DifferenceKind kind = DifferenceKind::Other;
};

// Sorts a render into one of the four states, from the cheapest test to the dearest: whether it
// rendered, whether it has as many outputs, then its samples. The kind of difference is worked out
// only when the samples differ, from the blocks of both renders and the timeline's events.
SizeResult compareWithReference(const Comparison& comparison, SeparateRender& reference,
                                int blockSize, SeparateRender& render)
{
    SizeResult result{blockSize, &render, SizeResult::Failed, {}};
    if (!render.succeeded())
        return result;
    // Samples of the outputs are interleaved, so with another number of outputs the same position
    // would belong to another frame, and nothing could be compared.
    if (render.outputs != reference.outputs)
    {
        result.state = SizeResult::OtherOutputs;
        return result;
    }
    result.difference = compareSamples(comparison, reference, render);
    if (result.difference.identical())
    {
        result.state = SizeResult::Identical;
        return result;
    }
    result.state = SizeResult::Differs;
    result.kind =
        kindOf(result.difference, reference.blocks, render.blocks, comparison.timeline.events);
    return result;
}

// Settles the kinds over all sizes together, since one cause can look different from size to size.
// It must run before the lines are printed, so that they and the verdict use the same names.
void nameOneCause(std::vector<SizeResult>& results)
{
    std::vector<SizeDifference> differences;
    for (const SizeResult& result : results)
        if (result.state == SizeResult::Differs)
            differences.push_back({result.kind, result.difference.firstFrame});
    const std::vector<DifferenceKind> kinds = oneNamePerCause(differences);
    // The kinds come back in the order of `differences`, one for each, so this second pass must
    // choose its results by the same test as the first.
    auto kind = kinds.begin();
    for (SizeResult& result : results)
        if (result.state == SizeResult::Differs)
            result.kind = *kind++;
}

std::string resultLine(const Comparison& comparison, const SizeResult& result, int referenceSize,
                       const SeparateRender& reference)
{
    switch (result.state)
    {
    case SizeResult::Failed:
        return "failed: " + result.render->failure;
    case SizeResult::OtherOutputs:
        return "differs: " + counted(result.render->outputs, "output") + " against " +
               std::to_string(reference.outputs);
    case SizeResult::Identical:
        return "identical";
    case SizeResult::Differs:
        break;
    }
    // The events listed reach as far as the larger of the two block sizes: 512 frames either way
    // for a reference at 64 and a render at 512.
    return differenceLine(comparison, result.difference, std::max(referenceSize, result.blockSize),
                          result.kind);
}

std::string sizeList(const std::vector<int>& sizes)
{
    std::vector<std::string> names;
    for (const int size : sizes)
        names.push_back(std::to_string(size));
    return joined(names);
}

// Joins up to two parts, the failures and the result of the comparisons, with "; ". For sizes 64,
// 128, 256 and 512, where 256 fails and 128 and 512 differ, it begins "1 of 4 renders failed;
// differs at 2 of 2 block sizes (128, 512): ".
std::string verdictLine(const BlockSizeOutcome& outcome, const std::vector<SizeResult>& results)
{
    std::vector<std::string> parts;
    if (!outcome.failedSizes.empty())
        parts.push_back(std::to_string(outcome.failedSizes.size()) + " of " +
                        std::to_string(outcome.renders) + " renders failed");
    std::vector<int> differing;
    std::vector<std::string> kinds;
    // Counts neither the failed renders nor the reference, which has no entry in `results`.
    int compared = 0;
    bool otherDifferences = false;
    for (const SizeResult& result : results)
    {
        if (result.state == SizeResult::Failed)
            continue;
        ++compared;
        if (result.state == SizeResult::Identical)
            continue;
        differing.push_back(result.blockSize);
        const char* kind = kindName(result.kind);
        // Compares the text, as `kinds` holds strings, so a kind shared by several sizes is named
        // once, in the order first met.
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            kinds.push_back(kind);
        otherDifferences = otherDifferences || !isTimingFault(result.kind);
    }
    if (!differing.empty())
    {
        std::string line = "differs at " + std::to_string(differing.size()) + " of " +
                           std::to_string(compared) + " block sizes (" + sizeList(differing) +
                           "): " + joined(kinds);
        // The largest difference is told only when some difference is not a timing fault: for a
        // moved event, its size says little. An amount that is not finite has no level to print.
        if (otherDifferences && std::isfinite(outcome.largestDifference))
            line += ", by at most " + dbfs(outcome.largestDifference);
        parts.push_back(line);
    }
    else if (compared > 0)
        parts.push_back(outcome.failedSizes.empty() ? "identical at every block size"
                                                    : "the others are identical");
    return joined(parts, "; ");
}

// The reference rendered a second time: false, with a line, when the two differ.
bool reproducible(const Comparison& comparison, int blockSize, SeparateRender& reference,
                  SeparateRender& again)
{
    // A repeat that failed or has other outputs leaves no samples to compare, so nothing is
    // reported here and the comparison goes on.
    if (!again.succeeded() || again.outputs != reference.outputs)
        return true;
    const RenderDifference difference = compareSamples(comparison, reference, again);
    if (difference.identical())
        return true;
    std::printf("%snot reproducible: rendered again at this size, it differs from frame %lld "
                "(%s), by up to %s\n",
                label(comparison, blockSize).c_str(), static_cast<long long>(difference.firstFrame),
                seconds(comparison, difference.firstFrame).c_str(),
                std::isfinite(difference.largest) ? dbfs(difference.largest).c_str()
                                                  : "an amount that is not finite");
    return false;
}
} // namespace

BlockSizeOutcome compareBlockSizes(const Invocation& invocation, const Timeline& timeline,
                                   const std::vector<int>& sizes, const char* verdictLabel)
{
    const RenderOptions& options = invocation.options;
    // `sizes` must hold at least one size: the largest is read here, and the first request is
    // copied below.
    const int widest = *std::max_element(sizes.begin(), sizes.end());
    const Comparison comparison{options, timeline, renderLength(timeline, options),
                                static_cast<int>(std::to_string(widest).size())};
    std::vector<RenderRequest> requests;
    for (const int size : sizes)
        requests.push_back(
            RenderRequest{options.sampleRate, size, comparison.frames, &timeline.events});
    // The first size once more: renders that differ with nothing changed measure nothing.
    requests.push_back(requests.front());
    std::vector<SeparateRender> renders =
        renderSeparately(invocation.plugin, requests, limitsFor(options));
    // The repeat comes last, so the renders before it keep the positions of their sizes:
    // renders[i] belongs to sizes[i].
    SeparateRender& again = renders.back();

    // The first size that rendered is the reference; those before it failed.
    BlockSizeOutcome outcome;
    outcome.renders = static_cast<int>(sizes.size());
    std::size_t reference = 0;
    for (; reference < sizes.size() && !renders[reference].succeeded(); ++reference)
    {
        outcome.failedSizes.push_back(sizes[reference]);
        printLine(comparison, sizes[reference], renders[reference],
                  "failed: " + renders[reference].failure);
    }
    if (reference == sizes.size())
    {
        std::printf("%severy render failed\n", verdictLabel);
        return outcome;
    }
    printLine(comparison, sizes[reference], renders[reference],
              referenceLine(comparison, renders[reference]));
    // The repeat is of sizes[0], so it says something about the reference only when that size is
    // the reference. When the first size failed, this check is left out.
    if (reference == 0 && !reproducible(comparison, sizes[0], renders[0], again))
    {
        outcome.notReproducible = true;
        std::printf("%snot reproducible: two renders of the same events at the same block size "
                    "differ, so block sizes cannot be compared\n",
                    verdictLabel);
        return outcome;
    }
    std::vector<SizeResult> results;
    // Starts after the reference, since the sizes before it failed and are already in
    // `failedSizes`. Failures found from here on are added behind them, which keeps the order
    // asked.
    for (std::size_t i = reference + 1; i < sizes.size(); ++i)
        results.push_back(
            compareWithReference(comparison, renders[reference], sizes[i], renders[i]));
    nameOneCause(results);
    for (const SizeResult& result : results)
    {
        printLine(comparison, result.blockSize, *result.render,
                  resultLine(comparison, result, sizes[reference], renders[reference]));
        if (result.state == SizeResult::Failed)
            outcome.failedSizes.push_back(result.blockSize);
        // Another number of outputs counts as a difference, but has no samples to give a timing
        // fault or a largest difference.
        if (result.state == SizeResult::Differs || result.state == SizeResult::OtherOutputs)
            ++outcome.differing;
        if (result.state == SizeResult::Differs)
        {
            outcome.timingFault = outcome.timingFault || isTimingFault(result.kind);
            outcome.largestDifference =
                std::max(outcome.largestDifference, result.difference.largest);
        }
    }
    outcome.peak = renders[reference].peak;
    // Silence takes the place of the verdict, as silent renders would pass for identical ones. The
    // lines and counts above stand as they are.
    outcome.noSound = outcome.peak < kSilenceFloor;
    const std::string verdict =
        outcome.noSound ? "no sound: the reference stays below " + dbfs(kSilenceFloor) + " (peak " +
                              dbfs(outcome.peak) + "), so the comparison shows nothing"
                        : verdictLine(outcome, results);
    std::printf("%s%s\n", verdictLabel, verdict.c_str());
    return outcome;
}

ComparisonVerdict compareBlockSizes(const Invocation& invocation)
{
    const Timeline timeline = readTimeline(invocation);
    requireInstrument(invocation, timeline);
    const BlockSizeOutcome outcome =
        compareBlockSizes(invocation, timeline, invocation.options.compareBlocks, "verdict: ");
    // Tested before the differences: one failed size is enough for RenderFailed, even when other
    // sizes were compared and differ.
    if (!outcome.failedSizes.empty() || outcome.noSound || outcome.notReproducible)
        return ComparisonVerdict::RenderFailed;
    return outcome.differing > 0 ? ComparisonVerdict::Differs : ComparisonVerdict::Identical;
}
