// The timing probe's verdicts, worked out from onsets that each fault would give: notes sent at
// frames 8192 to 8255, every offset of a 64-frame block, or at the offsets of a 512-frame block
// the probe sends them at there.
#include "tools/render/compare/OnsetAnalysis.h"

#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// 8192 is a multiple of both 64 and 512, so the first note falls on the first frame of a block at
// either block size and note i of probe() is sent at offset i. It is a multiple of 32 and 16 as
// well, but not of 3 (8192 = 3 * 2730 + 2), so the rows on a grid of 3 start off their grid.
constexpr std::int64_t kFirstNote = 8192;
// One note for each offset of a 64-frame block. The expected lines spell this count out, as in
// "(64 notes)" or "32 of 64 notes", so changing it means rewriting them.
constexpr int kNotes = 64;
constexpr std::int64_t kBlock = 64;

// Simulates an instrument with a timing fault: `heardAt` maps the frame a note is sent at to the
// frame its sound starts at, or to ProbeOnset::kNotHeard. The onsets are in sending order, on
// which the notes named in some expected lines depend.
std::vector<ProbeOnset> probe(const std::function<std::int64_t(std::int64_t sent)>& heardAt)
{
    std::vector<ProbeOnset> onsets;
    for (std::int64_t sent = kFirstNote; sent < kFirstNote + kNotes; ++sent)
        onsets.push_back({sent, heardAt(sent)});
    return onsets;
}

// The probe at 512 frames a block: every offset below 32, then one every 15 frames.
std::vector<ProbeOnset> probeAt512(const std::function<std::int64_t(std::int64_t sent)>& heardAt)
{
    std::vector<ProbeOnset> onsets;
    for (std::int64_t note = 0; note < kNotes; ++note)
    {
        // Notes 0 to 31 take offsets 0 to 31; the rest take 32, 47, 62, 77 and so on up to 32 + 15
        // * 31 = 497, still inside one block of 512. This is why the rows at 512 frames speak of
        // offsets 62, 77 and 497.
        const std::int64_t sent = kFirstNote + (note < 32 ? note : 32 + 15 * (note - 32));
        onsets.push_back({sent, heardAt(sent)});
    }
    return onsets;
}

// Rounds up to a multiple of `step`, leaving a frame already on the grid where it is: with a step
// of 32, 8192 stays and 8193 becomes 8224, 31 frames later. The integer division truncates towards
// zero, so this holds for frames of zero and above.
std::int64_t nextMultiple(std::int64_t frame, std::int64_t step)
{
    return (frame + step - 1) / step * step;
}

// The first frame after `frame` that is `phase` past a multiple of `step`: a note on a grid
// frame waits a whole step.
std::int64_t nextOnGridAfter(std::int64_t frame, std::int64_t step, std::int64_t phase)
{
    // The division finds the last grid frame at or before `frame`, and adding a step goes past it.
    // With step 16 and phase 5, 8196 gives 8197, 1 frame late, while 8197 gives 8213, 16 frames
    // late. `frame` must not be below `phase`, or the division would round the wrong way.
    return (frame - phase) / step * step + step + phase;
}

struct OnsetCase
{
    std::string name;
    std::vector<ProbeOnset> onsets;
    // In frames, 0 when the plug-in declares none. The same onsets, 128 frames late, pass with 128
    // here and fail with 0.
    std::int64_t declaredDelay;
    std::int64_t blockSize;
    OnsetPattern pattern;
    // Kept apart from the pattern because a pattern alone does not settle the verdict:
    // ConstantDelay is on time when the delay equals the declared one and not otherwise.
    bool onTime;
    // The whole sentence, compared character by character, so a change of wording in
    // describeOnsets needs the same change here.
    std::string line;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would be shown as raw bytes.
void PrintTo(const OnsetCase& row, std::ostream* out)
{
    *out << row.name;
}

// The numbers in the lines follow from the lambdas. In GridOf64WithAPhase, 8193 stays at 8193 and
// 8194 moves to 8257, hence 0 to 63 frames late. In Noise, 8253, 8254 and 8255 start at 0, 1 and
// 2, all 8253 frames early, and the line names the first of them. In OneNoteOffTheDeclaredDelay
// the lateness counts from the frame sent, 133, not from the 128 declared. In SomeNotesNeverHeard
// the odd frames are silent, and 8193 is the first.
const std::vector<OnsetCase> kCases = {
    {"OnTheirFrames", probe([](std::int64_t sent) { return sent; }), 0, kBlock,
     OnsetPattern::OnTheirFrames, true, "every note starts on its frame (64 notes)"},
    {"OnTheirFramesAt512", probeAt512([](std::int64_t sent) { return sent; }), 0, 512,
     OnsetPattern::OnTheirFrames, true, "every note starts on its frame (64 notes)"},
    {"DeclaredDelay", probe([](std::int64_t sent) { return sent + 128; }), 128, kBlock,
     OnsetPattern::ConstantDelay, true,
     "every note starts 128 frames late, the delay the plug-in declares, which hosts "
     "compensate: on time once compensated (64 notes)"},
    {"UndeclaredDelay", probe([](std::int64_t sent) { return sent + 128; }), 0, kBlock,
     OnsetPattern::ConstantDelay, false,
     "every note starts 128 frames late; the plug-in declares no delay, so hosts do not make "
     "up for it (64 notes)"},
    {"DelayOtherThanDeclared", probe([](std::int64_t sent) { return sent + 1; }), 64, kBlock,
     OnsetPattern::ConstantDelay, false,
     "every note starts 1 frame late; the plug-in declares a delay of 64 frames, so hosts do "
     "not make up for it (64 notes)"},
    {"InternalGridOf32", probe([](std::int64_t sent) { return nextMultiple(sent, 32); }), 0, kBlock,
     OnsetPattern::Grid, false,
     "notes start only on a grid of 32 frames (frames 32k), late by 0 to 31 frames (64 notes)"},
    // A note sent on a grid frame starts a whole step later.
    {"GridOf32LateUpToAWholeStep",
     probe([](std::int64_t sent) { return nextOnGridAfter(sent, 32, 0); }), 0, kBlock,
     OnsetPattern::Grid, false,
     "notes start only on a grid of 32 frames (frames 32k), late by 1 to 32 frames (64 notes)"},
    {"GridOf64WithAPhase", probe([](std::int64_t sent) { return nextMultiple(sent - 1, 64) + 1; }),
     0, kBlock, OnsetPattern::Grid, false,
     "notes start only on a grid of 64 frames (frames 64k+1), late by 0 to 63 frames (64 "
     "notes)"},
    {"GridWithAPhaseLateUpToAWholeStep",
     probe([](std::int64_t sent) { return nextOnGridAfter(sent, 16, 5); }), 0, kBlock,
     OnsetPattern::Grid, false,
     "notes start only on a grid of 16 frames (frames 16k+5), late by 1 to 16 frames (64 "
     "notes)"},
    {"GridOf32At512", probeAt512([](std::int64_t sent) { return nextMultiple(sent, 32); }), 0, 512,
     OnsetPattern::Grid, false,
     "notes start only on a grid of 32 frames (frames 32k), late by 0 to 31 frames (64 notes)"},
    {"GridOf3", probe([](std::int64_t sent) { return nextMultiple(sent, 3); }), 0, kBlock,
     OnsetPattern::Grid, false,
     "notes start only on a grid of 3 frames (frames 3k), late by 0 to 2 frames (64 notes)"},
    {"EventsAtBlockStarts", probe([](std::int64_t sent) { return sent - sent % kBlock; }), 0,
     kBlock, OnsetPattern::BlockStarts, false,
     "notes start at the first frame of the block they are sent in, early by up to 63 frames "
     "(blocks of 64 frames, 64 notes)"},
    {"EventsAtBlockStartsAt512", probeAt512([](std::int64_t sent) { return sent - sent % 512; }), 0,
     512, OnsetPattern::BlockStarts, false,
     "notes start at the first frame of the block they are sent in, early by up to 497 frames "
     "(blocks of 512 frames, 64 notes)"},
    // Only the events of a block's first 64 frames move, as an instrument that renders a block
    // in pieces of 64 frames and applies each piece's events at its start.
    {"OnlyTheFirst64FramesMoveAt512",
     probeAt512([](std::int64_t sent) { return sent % 512 < 64 ? sent - sent % 512 : sent; }), 0,
     512, OnsetPattern::BlockStarts, false,
     "notes sent at offsets 1 to 62 of a block start at its first frame, early by up to 62 "
     "frames; those sent from offset 77 on start on their frame (blocks of 512 frames, 64 "
     "notes)"},
    {"OneNoteLate",
     probe([](std::int64_t sent) { return sent == kFirstNote + 37 ? sent + 5 : sent; }), 0, kBlock,
     OnsetPattern::Scattered, false,
     "1 of 64 notes off their frame; the worst, sent at frame 8229, starts at 8234 (5 frames "
     "late)"},
    // Onsets of a noise that differs from every render to the next: early, not on a grid.
    {"Noise", probe([](std::int64_t sent) { return sent % 7; }), 0, kBlock, OnsetPattern::Scattered,
     false,
     "64 of 64 notes off their frame; the worst, sent at frame 8253, starts at 0 (8253 frames "
     "early)"},
    {"OneNoteOffTheDeclaredDelay",
     probe([](std::int64_t sent) { return sent + (sent == kFirstNote + 37 ? 133 : 128); }), 128,
     kBlock, OnsetPattern::Scattered, false,
     "1 of 64 notes off their frame; the worst, sent at frame 8229, starts at 8362 (133 frames "
     "late)"},
    {"SomeNotesNeverHeard",
     probe([](std::int64_t sent)
           { return sent % 2 == 0 ? sent : std::int64_t{ProbeOnset::kNotHeard}; }),
     0, kBlock, OnsetPattern::Scattered, false,
     "32 of 64 notes off their frame, 32 never heard; the worst, sent at frame 8193, is never "
     "heard"},
    {"Silent", probe([](std::int64_t) { return std::int64_t{ProbeOnset::kNotHeard}; }), 0, kBlock,
     OnsetPattern::Silent, false,
     "no sound: none of the 64 notes changed the output (the instrument may need a sound "
     "loaded)"},
};

// Holds no state of its own: everything a test needs comes from its row.
class OnsetAnalysis : public testing::TestWithParam<OnsetCase>
{
};

TEST_P(OnsetAnalysis, NamesThePatternOfTheFault)
{
    const OnsetCase& row = GetParam();
    // Takes the row's own block size, since the same onsets mean different things in blocks of 64
    // and of 512 frames.
    const OnsetSummary summary = summariseOnsets(row.onsets, row.declaredDelay, row.blockSize);
    // These are EXPECT rather than ASSERT checks, so one failing row shows a wrong pattern,
    // verdict and sentence together.
    EXPECT_EQ(summary.pattern, row.pattern);
    EXPECT_EQ(summary.onTime(), row.onTime);
    EXPECT_EQ(describeOnsets(summary, kNotes), row.line);
}

// Makes one test of each row, so a new fault needs only a new row in kCases.
INSTANTIATE_TEST_SUITE_P(Faults, OnsetAnalysis, testing::ValuesIn(kCases), RowName());
} // namespace
