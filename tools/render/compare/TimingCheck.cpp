#include "tools/render/compare/TimingCheck.h"

#include "midi/PackedMidiMsg.h"
#include "tools/render/Renderer.h"
#include "tools/render/compare/BlockComparison.h"
#include "tools/render/compare/DenseTimeline.h"
#include "tools/render/compare/Levels.h"
#include "tools/render/compare/OnsetAnalysis.h"
#include "tools/render/compare/SampleComparison.h"
#include "tools/render/compare/SeparateRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace
{
// The probe: one note a render after kLeadIn frames of silence, which lets an instrument
// settle; its sound is looked for over half a second after it, which a delay longer than that
// exceeds. At blocks of 64 frames a note is sent at every offset of a block, which covers every
// offset of every grid up to that many frames; at blocks of 512, at every offset below 32 and
// then every 15 frames, which tells notes moved to a block's start from the block's first
// frames only.
constexpr std::int64_t kLeadIn = 8192;
constexpr int kNotesAtASize = 64;
// The notes rendered twice at each size, by their place among a size's notes.
constexpr int kRepeatedNotes[] = {0, 17, 31, 63};
constexpr double kListenSeconds = 0.5;
constexpr unsigned char kProbeKey = 60;
constexpr unsigned char kProbeVelocity = 100;
const std::vector<int> kProbeBlockSizes = {64, 512};
// The block sizes compared by default: one frame a block, the classic test of frame accuracy,
// then sizes hosts use.
const std::vector<int> kDefaultBlockSizes = {1, 64, 512, 4096};

std::int64_t probeOffset(int blockSize, int note)
{
    if (blockSize <= kNotesAtASize || note < 32)
        return note;
    return 32 + 15 * (note - 32);
}

std::int64_t probeFrames(const RenderOptions& options, int blockSize)
{
    return kLeadIn + probeOffset(blockSize, kNotesAtASize - 1) + 1 +
           static_cast<std::int64_t>(kListenSeconds * static_cast<double>(options.sampleRate));
}

std::vector<TimedEvent> probeNote(std::int64_t frame)
{
    return {TimedEvent{frame, {kMidiNoteOn, kProbeKey, kProbeVelocity}}};
}

// Whether two renders' frames hold the same samples (SampleComparison.h).
bool sameFrame(const std::vector<float>& a, const std::vector<float>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), sameSample);
}

// The first frame at which two renders differ in value; kNotHeard when they never do.
std::int64_t firstDifferingFrame(SeparateRender& with, SeparateRender& without, std::int64_t frames)
{
    if (with.outputs != without.outputs)
        return 0;
    const auto samples = static_cast<std::size_t>(with.outputs);
    const std::size_t frameBytes = samples * sizeof(float);
    std::vector<float> a(samples);
    std::vector<float> b(samples);
    with.samples.rewind();
    without.samples.rewind();
    for (std::int64_t frame = 0; frame < frames; ++frame)
    {
        if (with.samples.read(a.data(), frameBytes) != frameBytes ||
            without.samples.read(b.data(), frameBytes) != frameBytes)
            throw std::runtime_error("a render's temporary file ended early");
        if (!sameFrame(a, b))
            return frame;
    }
    return ProbeOnset::kNotHeard;
}

struct ProbeOutcome
{
    bool notReproducible = false;
    std::vector<int> failedSizes; // a render of the probe failed at these block sizes
    bool noSound = false;         // no note rose above the silence floor at any size
    bool timingFault = false;
    bool measured = false; // onsets were found at a size at least
};

// One probe size's renders: the one without a note first, then a note's each.
struct ProbeRenders
{
    int blockSize;
    std::int64_t frames;
    std::vector<std::vector<TimedEvent>> notes;
    std::size_t first; // where its renders begin among all the probe's
};

std::string probeLabel(int blockSize)
{
    return "onsets at block size " + std::to_string(blockSize) + ": ";
}

// Its line, and whether its notes rose above the floor; adds to the outcome.
bool reportSize(const ProbeRenders& size, std::vector<SeparateRender>& renders,
                ProbeOutcome& outcome)
{
    const std::string label = probeLabel(size.blockSize);
    SeparateRender& without = renders[size.first];
    if (!without.succeeded())
    {
        outcome.failedSizes.push_back(size.blockSize);
        std::printf("%sthe render without a note failed: %s\n", label.c_str(),
                    without.failure.c_str());
        return false;
    }
    std::vector<ProbeOnset> onsets;
    int failed = 0;
    const SeparateRender* firstFailed = nullptr;
    bool sounds = false;
    for (std::size_t note = 0; note < size.notes.size(); ++note)
    {
        SeparateRender& with = renders[size.first + 1 + note];
        if (!with.succeeded())
        {
            firstFailed = firstFailed == nullptr ? &with : firstFailed;
            ++failed;
            continue;
        }
        sounds = sounds || with.peak >= kSilenceFloor;
        onsets.push_back(
            {size.notes[note].front().frame, firstDifferingFrame(with, without, size.frames)});
    }
    if (failed > 0)
    {
        outcome.failedSizes.push_back(size.blockSize);
        std::printf("%s%d of %d note renders failed, the first: %s\n", label.c_str(), failed,
                    static_cast<int>(size.notes.size()), firstFailed->failure.c_str());
    }
    if (onsets.empty())
        return false;
    if (!sounds)
    {
        std::printf("%sno sound: no note's render rises above %s (peak %s)\n", label.c_str(),
                    dbfs(kSilenceFloor).c_str(), dbfs(without.peak).c_str());
        return false;
    }
    const OnsetSummary summary = summariseOnsets(onsets, without.initialDelay, size.blockSize);
    std::printf("%s%s\n", label.c_str(),
                describeOnsets(summary, static_cast<int>(onsets.size())).c_str());
    if (summary.pattern == OnsetPattern::Silent)
        return false;
    outcome.timingFault = outcome.timingFault || !summary.onTime();
    outcome.measured = true;
    return true;
}

// A probe render made twice: the render at `first` and its repeat at `again`, of the note sent
// at `sent` (kNotHeard: of no note).
struct Repeat
{
    std::size_t first;
    std::size_t again;
    int blockSize;
    std::int64_t frames;
    std::int64_t sent;
};

// False, with a line, when a render made twice differs from itself.
bool reproducible(const std::vector<Repeat>& repeats, std::vector<SeparateRender>& renders)
{
    for (const Repeat& repeat : repeats)
    {
        SeparateRender& first = renders[repeat.first];
        SeparateRender& again = renders[repeat.again];
        if (!first.succeeded() || !again.succeeded())
            continue;
        const std::int64_t differs = firstDifferingFrame(again, first, repeat.frames);
        if (differs == ProbeOnset::kNotHeard)
            continue;
        const std::string what =
            repeat.sent == ProbeOnset::kNotHeard
                ? std::string("two renders without a note")
                : "two renders of the note sent at frame " + std::to_string(repeat.sent);
        std::printf("onsets: not reproducible: %s, at block size %d, differ from frame %lld\n",
                    what.c_str(), repeat.blockSize, static_cast<long long>(differs));
        return false;
    }
    return true;
}

ProbeOutcome probeOnsets(const Invocation& invocation)
{
    const RenderOptions& options = invocation.options;
    const std::vector<TimedEvent> silence;
    std::vector<ProbeRenders> sizes;
    std::vector<RenderRequest> requests;
    for (const int blockSize : kProbeBlockSizes)
    {
        ProbeRenders size{blockSize, probeFrames(options, blockSize), {}, 0};
        for (int note = 0; note < kNotesAtASize; ++note)
            size.notes.push_back(probeNote(kLeadIn + probeOffset(blockSize, note)));
        sizes.push_back(std::move(size));
    }
    for (ProbeRenders& size : sizes)
    {
        size.first = requests.size();
        requests.push_back(
            RenderRequest{options.sampleRate, size.blockSize, size.frames, &silence});
        for (const std::vector<TimedEvent>& note : size.notes)
            requests.push_back(
                RenderRequest{options.sampleRate, size.blockSize, size.frames, &note});
    }
    // The render without a note once more, and a few notes at each size: onsets measured
    // against renders that change by themselves, or of notes that start where they please,
    // would be noise.
    std::vector<Repeat> repeats{
        {0, requests.size(), sizes.front().blockSize, sizes.front().frames, ProbeOnset::kNotHeard}};
    requests.push_back(requests.front());
    for (const ProbeRenders& size : sizes)
        for (const int note : kRepeatedNotes)
        {
            const std::size_t index = size.first + 1 + static_cast<std::size_t>(note);
            repeats.push_back({index, requests.size(), size.blockSize, size.frames,
                               size.notes[static_cast<std::size_t>(note)].front().frame});
            requests.push_back(requests[index]);
        }
    std::vector<SeparateRender> renders =
        renderSeparately(invocation.plugin, requests, limitsFor(options));

    ProbeOutcome outcome;
    if (!reproducible(repeats, renders))
    {
        outcome.notReproducible = true;
        return outcome;
    }
    bool sounds = false;
    for (const ProbeRenders& size : sizes)
        sounds = reportSize(size, renders, outcome) || sounds;
    outcome.noSound = !sounds && outcome.failedSizes.empty();
    return outcome;
}

enum class Finding
{
    OnTime,
    SamplesDiffer,
    NotOnTime,
    Failed,
    NoSound,
    NotReproducible,
};

Finding findingOf(const ProbeOutcome& probe, const BlockSizeOutcome& blocks)
{
    if (probe.notReproducible || blocks.notReproducible)
        return Finding::NotReproducible;
    if (probe.timingFault || blocks.timingFault)
        return Finding::NotOnTime;
    if (!probe.failedSizes.empty() || !blocks.failedSizes.empty())
        return Finding::Failed;
    if (probe.noSound || blocks.noSound)
        return Finding::NoSound;
    return blocks.differing > 0 ? Finding::SamplesDiffer : Finding::OnTime;
}

std::string sizesText(std::vector<int> sizes)
{
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    std::string text = sizes.size() == 1 ? "block size " : "block sizes ";
    for (std::size_t i = 0; i < sizes.size(); ++i)
        text += (i == 0 ? "" : i + 1 == sizes.size() ? " and " : ", ") + std::to_string(sizes[i]);
    return text;
}

std::string verdictText(Finding finding, const ProbeOutcome& probe, const BlockSizeOutcome& blocks)
{
    switch (finding)
    {
    case Finding::OnTime:
        return "on time: every note starts on its frame and every block size gives the same "
               "samples";
    case Finding::SamplesDiffer:
        return "on time; the samples depend on the block size by at most " +
               (std::isfinite(blocks.largestDifference)
                    ? dbfs(blocks.largestDifference) + " (" +
                          decibelsAgainst(blocks.largestDifference, blocks.peak) +
                          " against the peak)"
                    : std::string("an amount that is not finite")) +
               ": every note starts on its frame and no event is moved or lost";
    case Finding::NotOnTime:
        return "not on time: see the lines above";
    case Finding::Failed:
    {
        std::vector<int> sizes = probe.failedSizes;
        sizes.insert(sizes.end(), blocks.failedSizes.begin(), blocks.failedSizes.end());
        const bool othersMeasured =
            probe.measured || blocks.failedSizes.size() < static_cast<std::size_t>(blocks.renders);
        return "not known: the render fails at " + sizesText(sizes) + " (see the lines above)" +
               (othersMeasured ? "; no fault of timing found at the others" : "");
    }
    case Finding::NoSound:
        return "not known: no sound (below " + dbfs(kSilenceFloor) +
               "), so timing cannot be measured; the instrument may need a sound loaded";
    case Finding::NotReproducible:
        break;
    }
    return "not known: the output is not reproducible (two renders of the same events differ), "
           "so timing cannot be measured";
}

TimingVerdict verdictOf(Finding finding)
{
    switch (finding)
    {
    case Finding::OnTime:
        return TimingVerdict::OnTime;
    case Finding::SamplesDiffer:
        return TimingVerdict::SamplesDiffer;
    case Finding::NotOnTime:
        return TimingVerdict::NotOnTime;
    case Finding::Failed:
    case Finding::NoSound:
    case Finding::NotReproducible:
        break;
    }
    return TimingVerdict::NotKnown;
}
} // namespace

TimingVerdict checkTiming(const Invocation& invocation)
{
    const Timeline timeline = invocation.input.path.empty()
                                  ? denseTimeline(invocation.options.sampleRate)
                                  : readTimeline(invocation);
    requireInstrument(invocation, timeline);
    const ProbeOutcome probe = probeOnsets(invocation);
    const BlockSizeOutcome blocks =
        compareBlockSizes(invocation, timeline, kDefaultBlockSizes, "blocks: ");
    const Finding finding = findingOf(probe, blocks);
    std::printf("verdict: %s\n", verdictText(finding, probe, blocks).c_str());
    return verdictOf(finding);
}
