// The timing probe's verdicts, worked out from onsets that each fault would give: notes sent at
// frames 8192 to 8255, every offset of a 64-frame block.
#include "tools/render/compare/OnsetAnalysis.h"

#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// 8192 is 128 blocks of 64, so the first note falls on a block start and the 64 notes fill exactly
// one block. It is a multiple of 32 but not of 3, so the 3-frame grid moves even the first note,
// to 8193.
constexpr std::int64_t kFirstNote = 8192;
constexpr int kNotes = 64;
constexpr std::int64_t kBlock = 64;

// Builds the onsets by calling heardAt once per sent frame, in rising order. The function returns
// an absolute frame, or kNotHeard for a note that gave no sound.
std::vector<ProbeOnset> probe(const std::function<std::int64_t(std::int64_t sent)>& heardAt)
{
    std::vector<ProbeOnset> onsets;
    for (std::int64_t sent = kFirstNote; sent < kFirstNote + kNotes; ++sent)
        onsets.push_back({sent, heardAt(sent)});
    return onsets;
}

// Rounds up by integer division, so it needs a frame of zero or more and a positive step. A frame
// already on the grid stays: 8192 with step 32 gives 8192, while 8193 gives 8224 / 32 * 32 = 8224,
// the 31 frames of the grid row's text.
std::int64_t nextMultiple(std::int64_t frame, std::int64_t step)
{
    return (frame + step - 1) / step * step;
}

struct OnsetCase
{
    std::string name;
    std::vector<ProbeOnset> onsets;
    std::int64_t declaredDelay;
    OnsetPattern pattern;
    // Kept apart from the pattern because one pattern can go either way: a ConstantDelay of 128 is
    // on time when 128 is declared and not when 0 is.
    bool onTime;
    std::string line;
};

void PrintTo(const OnsetCase& row, std::ostream* out)
{
    *out << row.name;
}

// The figures in the texts follow from the lambdas. Offset 37 is frame 8229, heard at 8234; the
// odd frames are 32 of the 64 and start at 8193; frame 8255 pulled back to its block start, 8192,
// is 63 early.
const std::vector<OnsetCase> kCases = {
    {"OnTheirFrames", probe([](std::int64_t sent) { return sent; }), 0, OnsetPattern::OnTheirFrames,
     true, "every note starts on its frame (64 notes)"},
    {"DeclaredDelay", probe([](std::int64_t sent) { return sent + 128; }), 128,
     OnsetPattern::ConstantDelay, true,
     "every note starts 128 frames late, the delay the plug-in declares, which hosts "
     "compensate: on time once compensated (64 notes)"},
    {"UndeclaredDelay", probe([](std::int64_t sent) { return sent + 128; }), 0,
     OnsetPattern::ConstantDelay, false,
     "every note starts 128 frames late; the plug-in declares no delay, so hosts do not make "
     "up for it (64 notes)"},
    {"DelayOtherThanDeclared", probe([](std::int64_t sent) { return sent + 1; }), 64,
     OnsetPattern::ConstantDelay, false,
     "every note starts 1 frame late; the plug-in declares a delay of 64 frames, so hosts do "
     "not make up for it (64 notes)"},
    {"InternalGridOf32", probe([](std::int64_t sent) { return nextMultiple(sent, 32); }), 0,
     OnsetPattern::Grid, false,
     "notes start only on multiples of 32 frames, late by up to 31 frames (64 notes)"},
    {"GridOf3", probe([](std::int64_t sent) { return nextMultiple(sent, 3); }), 0,
     OnsetPattern::Grid, false,
     "notes start only on multiples of 3 frames, late by up to 2 frames (64 notes)"},
    {"EventsAtBlockStarts", probe([](std::int64_t sent) { return sent - sent % kBlock; }), 0,
     OnsetPattern::BlockStarts, false,
     "notes start at the first frame of the block they are sent in, early by up to 63 frames "
     "(blocks of 64 frames, 64 notes)"},
    {"OneNoteLate",
     probe([](std::int64_t sent) { return sent == kFirstNote + 37 ? sent + 5 : sent; }), 0,
     OnsetPattern::Scattered, false,
     "1 of 64 notes off their frame; the worst, sent at frame 8229, starts at 8234 (5 frames "
     "late)"},
    {"SomeNotesNeverHeard",
     probe([](std::int64_t sent)
           { return sent % 2 == 0 ? sent : std::int64_t{ProbeOnset::kNotHeard}; }),
     0, OnsetPattern::Scattered, false,
     "32 of 64 notes off their frame, 32 never heard; the worst, sent at frame 8193, is never "
     "heard"},
    {"Silent", probe([](std::int64_t) { return std::int64_t{ProbeOnset::kNotHeard}; }), 0,
     OnsetPattern::Silent, false,
     "no sound: none of the 64 notes changed the output (the instrument may need a sound "
     "loaded)"},
};

class OnsetAnalysis : public testing::TestWithParam<OnsetCase>
{
};

TEST_P(OnsetAnalysis, NamesThePatternOfTheFault)
{
    const OnsetCase& row = GetParam();
    const OnsetSummary summary = summariseOnsets(row.onsets, row.declaredDelay, kBlock);
    EXPECT_EQ(summary.pattern, row.pattern);
    EXPECT_EQ(summary.onTime(), row.onTime);
    // The whole text is compared, so a change of wording in describeOnsets needs the same change
    // in the table.
    EXPECT_EQ(describeOnsets(summary, kNotes), row.line);
}

INSTANTIATE_TEST_SUITE_P(Faults, OnsetAnalysis, testing::ValuesIn(kCases), RowName());
} // namespace
