#include "tools/render/compare/DenseTimeline.h"

#include "midi/PackedMidiMsg.h"
#include "synth/Quelbor.h"

#include <algorithm>

namespace
{
constexpr unsigned char kModulation = 1;

// Single notes 613 frames apart, a prime, so that their offsets run through every residue of
// the block sizes compared; each held for 300 frames.
constexpr int kSingleNotes = 64;
constexpr std::int64_t kFirstNote = 257;
constexpr std::int64_t kNoteSpacing = 613;
constexpr std::int64_t kNoteLength = 300;

// Then eight chords of eight notes, and a pile of controller changes with a chord after them,
// all on one frame and more than one call carries.
constexpr int kChords = 8;
constexpr std::int64_t kChordSpacing = 1009;
constexpr int kPileControllers = Quelbor::kMaxEventsPerCall + 35;
// And a roll: notes 3 frames apart, each held through the next few, so that a block of any size
// but the smallest carries more notes than instruments with a short event list take.
constexpr int kRollNotes = 48;
constexpr std::int64_t kRollSpacing = 3;
constexpr std::int64_t kRollLength = 4 * kRollSpacing;

void note(Timeline& timeline, std::int64_t frame, std::int64_t length, unsigned char key)
{
    timeline.events.push_back(TimedEvent{frame, {kMidiNoteOn, key, 100}});
    timeline.events.push_back(TimedEvent{frame + length, {kMidiNoteOff, key, 0}});
}

void chord(Timeline& timeline, std::int64_t frame, std::int64_t length, unsigned char root)
{
    for (unsigned char voice = 0; voice < Quelbor::kMaxVoices; ++voice)
        note(timeline, frame, length, static_cast<unsigned char>(root + 3 * voice));
}
} // namespace

Timeline denseTimeline(std::int64_t sampleRate)
{
    Timeline timeline;
    for (int i = 0; i < kSingleNotes; ++i)
        note(timeline, kFirstNote + kNoteSpacing * i, kNoteLength,
             static_cast<unsigned char>(48 + i % 24));
    const std::int64_t chordsStart = kFirstNote + kNoteSpacing * kSingleNotes;
    for (int i = 0; i < kChords; ++i)
        chord(timeline, chordsStart + kChordSpacing * i, kChordSpacing / 2,
              static_cast<unsigned char>(40 + i));
    const std::int64_t pile = chordsStart + kChordSpacing * kChords + 11;
    for (int i = 0; i < kPileControllers; ++i)
        timeline.events.push_back(TimedEvent{
            pile, {kMidiControlChange, kModulation, static_cast<unsigned char>(i & 0x7F)}});
    chord(timeline, pile, sampleRate / 4, 52);
    const std::int64_t roll = pile + sampleRate / 2 + 5;
    for (int i = 0; i < kRollNotes; ++i)
        note(timeline, roll + kRollSpacing * i, kRollLength, static_cast<unsigned char>(60 + i));
    std::stable_sort(timeline.events.begin(), timeline.events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
    timeline.endFrame = timeline.events.back().frame;
    return timeline;
}
