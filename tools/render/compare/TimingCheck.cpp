#include "tools/render/compare/TimingCheck.h"

#include "midi/PackedMidiMsg.h"
#include "tools/render/Renderer.h"
#include "tools/render/compare/BlockComparison.h"
#include "tools/render/compare/DenseTimeline.h"
#include "tools/render/compare/OnsetAnalysis.h"
#include "tools/render/compare/SeparateRender.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace
{
// The probe: one note a render, sent at kLeadIn + offset for every offset of a block of
// kProbeBlock frames, which covers every offset of every grid up to that many frames. The
// silence before it lets an instrument settle; its sound is looked for over half a second after
// it, which a delay longer than that exceeds.
constexpr int kProbeBlock = 64;
constexpr std::int64_t kLeadIn = 8192;
constexpr double kListenSeconds = 0.5;
constexpr unsigned char kProbeKey = 60;
constexpr unsigned char kProbeVelocity = 100;
// The block sizes compared by default: one frame a block, the classic test of frame accuracy,
// then sizes hosts use.
const std::vector<int> kDefaultBlockSizes = {1, 64, 512, 4096};

std::int64_t probeFrames(const RenderOptions& options)
{
    return kLeadIn + kProbeBlock +
           static_cast<std::int64_t>(kListenSeconds * static_cast<double>(options.sampleRate));
}

std::vector<TimedEvent> probeNote(std::int64_t frame)
{
    return {TimedEvent{frame, {kMidiNoteOn, kProbeKey, kProbeVelocity}}};
}

// Whether two renders' frames hold the same values: a zero of the other sign is no sound, and a
// sample that is not a number in both is no difference.
bool sameFrame(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i])))
            return false;
    return true;
}

// The first frame at which two renders differ in value; kNotHeard when they never do.
std::int64_t firstDifferingFrame(SeparateRender& with, SeparateRender& without, std::int64_t frames)
{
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
    bool made = false; // false: the render without a note, or every note's, failed
    bool differs = false;
};

void printFailure(const SeparateRender& render, const char* what)
{
    std::printf("onsets: %s failed: %s\n", what, render.failure.c_str());
}

ProbeOutcome probeOnsets(const Invocation& invocation)
{
    const RenderOptions& options = invocation.options;
    const std::int64_t frames = probeFrames(options);
    const std::vector<TimedEvent> silence;
    std::vector<std::vector<TimedEvent>> notes;
    for (int offset = 0; offset < kProbeBlock; ++offset)
        notes.push_back(probeNote(kLeadIn + offset));

    std::vector<RenderRequest> requests{
        RenderRequest{options.sampleRate, kProbeBlock, frames, &silence}};
    for (const std::vector<TimedEvent>& note : notes)
        requests.push_back(RenderRequest{options.sampleRate, kProbeBlock, frames, &note});
    std::vector<SeparateRender> renders =
        renderSeparately(invocation.plugin, requests, limitsFor(options));

    ProbeOutcome outcome;
    int failed = 0;
    SeparateRender& without = renders.front();
    if (!without.succeeded())
    {
        printFailure(without, "the render without a note");
        return outcome;
    }
    std::vector<ProbeOnset> onsets;
    for (std::size_t i = 1; i < renders.size(); ++i)
    {
        if (!renders[i].succeeded())
        {
            if (failed++ == 0)
                printFailure(renders[i], "a note's render");
            continue;
        }
        const std::int64_t sent = notes[i - 1].front().frame;
        onsets.push_back({sent, renders[i].outputs == without.outputs
                                    ? firstDifferingFrame(renders[i], without, frames)
                                    : 0});
    }
    if (onsets.empty())
        return outcome;
    const OnsetSummary summary = summariseOnsets(onsets, without.initialDelay, kProbeBlock);
    std::printf("onsets: %s\n", describeOnsets(summary, static_cast<int>(onsets.size())).c_str());
    if (failed > 0)
        std::printf("onsets: %d of %d note renders failed\n", failed,
                    static_cast<int>(notes.size()));
    // A note that cannot be rendered where the others can is a fault of timing too: the
    // instrument does not play it.
    outcome.made = summary.pattern != OnsetPattern::Silent;
    outcome.differs = outcome.made && (!summary.onTime() || failed > 0);
    return outcome;
}

// A size that fails to render where others render is a difference the block size makes.
TimingVerdict verdictOf(const ProbeOutcome& probe, const BlockSizeOutcome& blocks)
{
    const bool blocksCompared = blocks.failed < blocks.renders && !blocks.silent;
    if (probe.differs || (blocksCompared && (blocks.differing > 0 || blocks.failed > 0)))
        return TimingVerdict::Differs;
    if (!probe.made || !blocksCompared)
        return TimingVerdict::RenderFailed;
    return TimingVerdict::OnTime;
}

const char* verdictText(TimingVerdict verdict)
{
    switch (verdict)
    {
    case TimingVerdict::OnTime:
        return "on time: every note starts on its frame and every block size gives the same "
               "samples";
    case TimingVerdict::Differs:
        return "not on time: see the lines above";
    case TimingVerdict::RenderFailed:
        break;
    }
    return "not known: a check could not be made (see the lines above)";
}
} // namespace

TimingVerdict checkTiming(const Invocation& invocation)
{
    const ProbeOutcome probe = probeOnsets(invocation);
    const Timeline timeline = invocation.input.path.empty()
                                  ? denseTimeline(invocation.options.sampleRate)
                                  : readTimeline(invocation);
    const TimingVerdict verdict =
        verdictOf(probe, compareBlockSizes(invocation, timeline, kDefaultBlockSizes, "blocks: "));
    std::printf("verdict: %s\n", verdictText(verdict));
    return verdict;
}
