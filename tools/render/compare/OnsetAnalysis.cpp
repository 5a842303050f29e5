/*
 * Sorts the onsets of probe notes into one pattern, then words that pattern as a line of text.
 * summariseOnsets first counts the notes off their frame and picks the worst one, then tries the
 * patterns in a fixed order, and the first that fits wins. describeOnsets works from the resulting
 * summary alone, plus the number of notes. Lateness is the heard frame minus the sent one, so a
 * negative value means early; it means nothing for an unheard note, which is why the pattern tests
 * run only once every note was heard.
 */
#include "tools/render/compare/OnsetAnalysis.h"

#include "tools/render/system/Messages.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// The steps a grid is looked for at: up to a block larger than any host's usual one.
constexpr std::int64_t kLargestGrid = 8192;

std::int64_t lateness(const ProbeOnset& onset)
{
    return onset.heard - onset.sent;
}

bool allLateBy(const std::vector<ProbeOnset>& onsets, std::int64_t delay)
{
    return std::all_of(onsets.begin(), onsets.end(),
                       [delay](const ProbeOnset& onset) { return lateness(onset) == delay; });
}

// Every onset on `phase` modulo `grid`, none early, none later than a whole step: a note that
// comes on a chunk's first frame may wait for the next chunk.
bool onGrid(const std::vector<ProbeOnset>& onsets, std::int64_t grid, std::int64_t phase)
{
    // With a grid of 32 and phase 0, a note sent at 33 and heard at 64 is 31 late and passes; one
    // sent at 32 and heard at 64 is 32 late and still passes.
    return std::all_of(onsets.begin(), onsets.end(),
                       [grid, phase](const ProbeOnset& onset)
                       {
                           const std::int64_t late = lateness(onset);
                           return onset.heard % grid == phase && late >= 0 && late <= grid;
                       });
}

// The smallest step on which every onset falls on one residue; 0 when there is none. A grid
// of 32 is also one of 64, and never one of 16 once notes are sent at every offset.
std::int64_t gridOf(const std::vector<ProbeOnset>& onsets)
{
    // Starts at 2 because every frame falls on a grid of 1. Multiples of 32 also share a residue
    // modulo 2, 4, 8 and 16; it is the limit on lateness in onGrid that rules those steps out,
    // once some note is more than 16 frames late.
    for (std::int64_t grid = 2; grid <= kLargestGrid; ++grid)
        if (onGrid(onsets, grid, onsets.front().heard % grid))
            return grid;
    return 0;
}

std::int64_t offsetIn(const ProbeOnset& onset, std::int64_t blockSize)
{
    return onset.sent % blockSize;
}

bool movedToItsBlockStart(const ProbeOnset& onset, std::int64_t blockSize)
{
    // In blocks of 64, a note sent at 130 has offset 2 and counts as moved when heard at 128. A
    // note at offset 0 is excluded: its block's start is its own frame, so it tells nothing either
    // way.
    return offsetIn(onset, blockSize) > 0 && onset.heard == onset.sent - offsetIn(onset, blockSize);
}

// Every note either on its frame or at its block's first frame, those moved sent before every
// one kept after a block's start: fills in the reach. False otherwise.
bool atBlockStarts(const std::vector<ProbeOnset>& onsets, std::int64_t blockSize,
                   OnsetSummary& summary)
{
    // One past the furthest offset that moved, so 0 means that none did.
    std::int64_t reach = 0;
    // Stays at the block size, which no offset can reach, when no note after a block's start was
    // kept.
    std::int64_t firstKept = blockSize;
    for (const ProbeOnset& onset : onsets)
    {
        if (movedToItsBlockStart(onset, blockSize))
            reach = std::max(reach, offsetIn(onset, blockSize) + 1);
        else if (onset.heard != onset.sent)
            return false;
        else if (offsetIn(onset, blockSize) > 0)
            firstKept = std::min(firstKept, offsetIn(onset, blockSize));
    }
    // Moved and kept offsets may not overlap. If offsets up to 31 moved, reach is 32: a first kept
    // offset of 32 or 40 passes, one of 20 does not.
    if (reach == 0 || reach > firstKept)
        return false;
    // Written only on success, so that a failed test leaves the summary as it was for the patterns
    // tried next.
    summary.reach = reach;
    summary.firstKept = firstKept;
    summary.wholeBlocks = firstKept == blockSize;
    return true;
}

// An unheard note is the worst; then the one furthest from its frame, the first of equals.
ProbeOnset worstOf(const std::vector<ProbeOnset>& onsets, std::int64_t expectedDelay)
{
    // Measured from the expected delay, not from the sent frame: with 64 expected, a note 70 late
    // is 6 away and one 0 late is 64 away.
    const auto distance = [expectedDelay](const ProbeOnset& onset)
    {
        return onset.heard == ProbeOnset::kNotHeard ? INT64_MAX
                                                    : std::llabs(lateness(onset) - expectedDelay);
    };
    return *std::max_element(onsets.begin(), onsets.end(),
                             [&](const ProbeOnset& a, const ProbeOnset& b)
                             { return distance(a) < distance(b); });
}

// "frames 32k", "frames 64k+1"
std::string gridFrames(std::int64_t grid, std::int64_t phase)
{
    return "frames " + std::to_string(grid) + "k" +
           (phase == 0 ? std::string() : "+" + std::to_string(phase));
}

std::string lateRange(std::int64_t least, std::int64_t most)
{
    if (least == most)
        return counted(most, "frame");
    return std::to_string(least) + " to " + counted(most, "frame");
}
} // namespace

bool OnsetSummary::onTime() const
{
    return pattern == OnsetPattern::OnTheirFrames ||
           (pattern == OnsetPattern::ConstantDelay && declaredDelay);
}

OnsetSummary summariseOnsets(const std::vector<ProbeOnset>& onsets, std::int64_t declaredDelay,
                             std::int64_t blockSize)
{
    OnsetSummary summary;
    summary.declared = declaredDelay;
    summary.blockSize = blockSize;
    for (const ProbeOnset& onset : onsets)
    {
        // An unheard note is counted here and normally as off its frame too: sent at 100, its
        // lateness comes to -101.
        summary.unheard += onset.heard == ProbeOnset::kNotHeard ? 1 : 0;
        summary.offFrame += lateness(onset) != declaredDelay ? 1 : 0;
    }
    // Needs at least one onset, since worstOf dereferences the iterator it finds.
    summary.worst = worstOf(onsets, declaredDelay);
    // The pattern keeps its default, Silent.
    if (summary.unheard == static_cast<int>(onsets.size()))
        return summary;
    if (summary.unheard > 0)
        summary.pattern = OnsetPattern::Scattered;
    else if (allLateBy(onsets, 0))
        summary.pattern = OnsetPattern::OnTheirFrames;
    else if (allLateBy(onsets, lateness(onsets.front())))
    {
        // Tested before the grid, since a constant delay can look like one: notes sent at 0, 64
        // and 128 and all 10 late are heard at 10, 74 and 138, which also fit a grid of 16.
        summary.pattern = OnsetPattern::ConstantDelay;
        // Not zero here, as the test before took that case; negative when every note came early by
        // the same count.
        summary.delay = lateness(onsets.front());
        summary.declaredDelay = summary.delay == declaredDelay;
    }
    else if (atBlockStarts(onsets, blockSize, summary))
        summary.pattern = OnsetPattern::BlockStarts;
    else if ((summary.grid = gridOf(onsets)) != 0)
    {
        // The order of this test and the one for block starts does not matter: that one needs an
        // early note, and a grid refuses any.
        summary.pattern = OnsetPattern::Grid;
        // onGrid has shown that all onsets share this residue, so the first one gives it.
        summary.phase = onsets.front().heard % summary.grid;
        const auto [least, most] = std::minmax_element(onsets.begin(), onsets.end(),
                                                       [](const ProbeOnset& a, const ProbeOnset& b)
                                                       { return lateness(a) < lateness(b); });
        summary.leastLate = lateness(*least);
        summary.mostLate = lateness(*most);
    }
    else
        summary.pattern = OnsetPattern::Scattered;
    return summary;
}

std::string describeOnsets(const OnsetSummary& summary, int notes)
{
    const std::string all = counted(notes, "note");
    switch (summary.pattern)
    {
    case OnsetPattern::OnTheirFrames:
        return "every note starts on its frame (" + all + ")";
    case OnsetPattern::ConstantDelay:
    {
        const std::string late =
            counted(std::llabs(summary.delay), "frame") + (summary.delay > 0 ? " late" : " early");
        if (summary.declaredDelay)
            return "every note starts " + late + ", the delay the plug-in declares, which " +
                   "hosts compensate: on time once compensated (" + all + ")";
        return "every note starts " + late + "; the plug-in declares " +
               (summary.declared == 0 ? std::string("no delay")
                                      : "a delay of " + counted(summary.declared, "frame")) +
               ", so hosts do not make up for it (" + all + ")";
    }
    case OnsetPattern::Grid:
        return "notes start only on a grid of " + counted(summary.grid, "frame") + " (" +
               gridFrames(summary.grid, summary.phase) + "), late by " +
               lateRange(summary.leastLate, summary.mostLate) + " (" + all + ")";
    case OnsetPattern::BlockStarts:
        // reach is one past the furthest moved offset, hence the subtraction: a reach of 64 reads
        // as early by up to 63 frames.
        if (summary.wholeBlocks)
            return "notes start at the first frame of the block they are sent in, early by up "
                   "to " +
                   counted(summary.reach - 1, "frame") + " (blocks of " +
                   std::to_string(summary.blockSize) + " frames, " + all + ")";
        // firstKept can lie beyond reach when no note was sent at the offsets between them, so
        // both are given.
        return "notes sent at offsets 1 to " + std::to_string(summary.reach - 1) +
               " of a block start at its first frame, early by up to " +
               counted(summary.reach - 1, "frame") + "; those sent from offset " +
               std::to_string(summary.firstKept) + " on start on their frame (blocks of " +
               std::to_string(summary.blockSize) + " frames, " + all + ")";
    case OnsetPattern::Scattered:
        break;
    case OnsetPattern::Silent:
        return "no sound: none of the " + all +
               " changed the output (the instrument may need a sound loaded)";
    }
    // Only Scattered gets this far. The worst note is an unheard one whenever there is any.
    const ProbeOnset& worst = summary.worst;
    std::string text = std::to_string(summary.offFrame) + " of " + all + " off their frame";
    if (summary.unheard > 0)
        text += ", " + std::to_string(summary.unheard) + " never heard";
    text += "; the worst, sent at frame " + std::to_string(worst.sent) + ", ";
    if (worst.heard == ProbeOnset::kNotHeard)
        return text + "is never heard";
    // Counted from the sent frame, while offFrame is counted against the declared delay.
    const std::int64_t late = worst.heard - worst.sent;
    return text + "starts at " + std::to_string(worst.heard) + " (" +
           counted(std::llabs(late), "frame") + (late >= 0 ? " late)" : " early)");
}
