// Note allocation: a note-on takes the lowest-numbered free voice, a note-off releases the
// lowest-numbered voice sounding its note, whatever the channel, and no voice is ever stolen.
#include "tests/support/ExpectedSine.h"
#include "tests/support/TableRows.h"
#include "tests/synth/QuelborTestKit.h"

#include <array>
#include <vector>

namespace
{
constexpr int kFree = -1;
using VoiceNotes = std::array<int, Quelbor::kMaxVoices>; // the note of each voice, or kFree

struct AllocationCase
{
    const char* name;
    std::vector<TimedEvent> events; // one block's events
    VoiceNotes notes;               // afterwards
};

void PrintTo(const AllocationCase& row, std::ostream* out)
{
    *out << row.name;
}

// One event of kind `event` for each note lowest ... highest, a frame apart from offset `first`.
std::vector<TimedEvent> eachNote(TimedEvent (*event)(std::int64_t, int), int first, int lowest,
                                 int highest)
{
    std::vector<TimedEvent> events;
    for (int note = lowest; note <= highest; ++note)
        events.push_back(event(first + note - lowest, note));
    return events;
}

std::vector<TimedEvent> joined(std::vector<TimedEvent> first, const std::vector<TimedEvent>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

const VoiceNotes kAllFree = {kFree, kFree, kFree, kFree, kFree, kFree, kFree, kFree};

const std::vector<AllocationCase> kAllocationCases = {
    {"EightNotesTakeVoices0To7", eachNote(noteOn, 0, 60, 67), {60, 61, 62, 63, 64, 65, 66, 67}},
    {"NinthNoteIsDropped", eachNote(noteOn, 0, 60, 68), {60, 61, 62, 63, 64, 65, 66, 67}},
    {"NinthNoteStaysSilentAfterTheOthersEnd",
     joined(eachNote(noteOn, 0, 60, 68), eachNote(noteOff, 9, 60, 67)), kAllFree},
    {"NinthNotesNoteOffFindsNothing",
     joined(eachNote(noteOn, 0, 60, 68), {noteOff(9, 68)}),
     {60, 61, 62, 63, 64, 65, 66, 67}},
    {"DroppedNotesNoteOffReleasesTheSameNumberSounding",
     joined(eachNote(noteOn, 0, 60, 67), {noteOn(8, 60), noteOff(9, 60)}),
     {kFree, 61, 62, 63, 64, 65, 66, 67}},
    {"SameNoteTwiceSoundsOnTwoVoices",
     {noteOn(0, 60), noteOn(1, 60)},
     {60, 60, kFree, kFree, kFree, kFree, kFree, kFree}},
    {"FirstNoteOffReleasesTheLowerVoice",
     {noteOn(0, 60), noteOn(1, 62), noteOn(2, 60), noteOff(3, 60)},
     {kFree, 62, 60, kFree, kFree, kFree, kFree, kFree}},
    {"SecondNoteOffReleasesTheOther",
     {noteOn(0, 60), noteOn(1, 62), noteOn(2, 60), noteOff(3, 60), noteOff(4, 60)},
     {kFree, 62, kFree, kFree, kFree, kFree, kFree, kFree}},
    {"ChannelsShareOneBank",
     {midi(0, 0x91, 60, 100), midi(1, 0x9F, 60, 100)},
     {60, 60, kFree, kFree, kFree, kFree, kFree, kFree}},
    {"NoteOffOnAnotherChannelReleases", {midi(0, 0x91, 60, 100), midi(1, 0x85, 60, 64)}, kAllFree},
    {"Velocity0NoteOnReleases", {noteOn(0, 60), midi(1, 0x90, 60, 0)}, kAllFree},
    {"NoteOffForANoteNotSoundingChangesNothing",
     {noteOn(0, 60), noteOn(1, 62), noteOff(2, 61)},
     {60, 62, kFree, kFree, kFree, kFree, kFree, kFree}},
    {"NoteOffOnAFreeBankChangesNothing", {noteOff(0, 60)}, kAllFree},
    {"NextNoteOnTakesTheLowestFreeVoice",
     {noteOn(0, 60), noteOn(1, 62), noteOn(2, 64), noteOff(3, 62), noteOn(4, 70)},
     {60, 70, 64, kFree, kFree, kFree, kFree, kFree}},
    {"LowestFreeVoiceWinsOverTheOneReleasedLast",
     {noteOn(0, 60), noteOn(1, 62), noteOn(2, 64), noteOff(3, 64), noteOff(4, 60), noteOn(5, 70)},
     {70, 62, kFree, kFree, kFree, kFree, kFree, kFree}},
    {"JustReleasedVoiceIsTakenAgain",
     {noteOn(0, 60), noteOff(1, 60), noteOn(2, 62)},
     {62, kFree, kFree, kFree, kFree, kFree, kFree, kFree}},
};

VoiceNotes notesOf(const InspectableQuelbor& instrument)
{
    VoiceNotes notes;
    for (int v = 0; v < Quelbor::kMaxVoices; ++v)
        notes[v] = instrument.voices[v].active == 1 ? instrument.voices[v].note : kFree;
    return notes;
}

class NoteAllocationTable : public testing::TestWithParam<AllocationCase>
{
};

TEST_P(NoteAllocationTable, LeavesTheVoicesAsExpected)
{
    InspectableQuelbor instrument;
    playBlock(instrument, GetParam().events, 64);
    EXPECT_EQ(notesOf(instrument), GetParam().notes);
    for (const Voice& voice : instrument.voices)
    {
        if (voice.active == 0)
        {
            EXPECT_EQ(voice.note, 0) << "a free voice holds no note";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Notes, NoteAllocationTable, testing::ValuesIn(kAllocationCases),
                         RowName());

// A voice's counter runs from its release whether it sounds or not, and a note-on leaves it
// alone: the next note on the voice starts at the phase of the frames counted since then.
TEST(NoteAllocation, ReusedVoiceStartsAtTheCountSinceItsRelease)
{
    InspectableQuelbor instrument;
    playBlock(instrument, {noteOn(0, 60)}, 100);
    playBlock(instrument, {noteOff(30, 60)}, 64); // released with 34 frames of the block left
    playBlock(instrument, {}, 50);
    const std::vector<float> out = playBlock(instrument, {noteOn(20, 62)}, 40);

    const double countAtNoteOn = 34 + 50 + 20;
    for (int frame = 0; frame < 20; ++frame)
        ASSERT_EQ(out[frame], 0.0f) << "frame " << frame;
    for (int frame = 20; frame < 40; ++frame)
        ASSERT_EQ(out[frame], expectedSingleVoiceFrame(62, countAtNoteOn + (frame - 20)))
            << "frame " << frame;
    EXPECT_EQ(instrument.voices[0].counter, countAtNoteOn + 20);
    for (int v = 1; v < Quelbor::kMaxVoices; ++v)
        EXPECT_EQ(instrument.voices[v].counter, 100 + 64 + 50 + 40) << "voice " << v;
}

// Release puts the voice back as it was built, rate included.
TEST(NoteAllocation, ReleaseResetsTheVoice)
{
    InspectableQuelbor instrument;
    instrument.voices[0].sampleRate = 48000.0f;
    playBlock(instrument, {noteOn(0, 60), noteOff(10, 60)}, 64);
    EXPECT_EQ(instrument.voices[0].active, 0);
    EXPECT_EQ(instrument.voices[0].note, 0);
    EXPECT_EQ(instrument.voices[0].counter, 54.0);
    EXPECT_EQ(instrument.voices[0].sampleRate, 44100.0f);
}
} // namespace
