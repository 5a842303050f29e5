// The notes --check-host expects a MIDI file to make Quelbor sound, worked out from its events
// as the instrument allocates its eight voices: a table of event lists and the notes heard.
#include "tools/render/hostcheck/ExpectedNotes.h"

#include "midi/PackedMidiMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr std::int64_t kEnd = 1000;

TimedEvent on(std::int64_t frame, unsigned char key, unsigned char velocity = 100)
{
    return {frame, {kMidiNoteOn, key, velocity}};
}

TimedEvent off(std::int64_t frame, unsigned char key)
{
    return {frame, {kMidiNoteOff, key, 0}};
}

struct NotesCase
{
    std::string name;
    std::vector<TimedEvent> events;
    // Each heard note: key, on, off, voice.
    std::vector<std::vector<std::int64_t>> heard;
};

void PrintTo(const NotesCase& row, std::ostream* out)
{
    *out << row.name;
}

class ExpectedNotes : public ::testing::TestWithParam<NotesCase>
{
};

TEST_P(ExpectedNotes, AreTheNotesQuelborSounds)
{
    std::vector<std::vector<std::int64_t>> heard;
    for (const ExpectedNote& note : expectedNotes(GetParam().events, kEnd))
        heard.push_back({note.key, note.on, note.off, note.voice});
    EXPECT_EQ(heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpectedNotes,
    ::testing::Values(NotesCase{"OneNote", {on(10, 60), off(20, 60)}, {{60, 10, 20, 0}}},
                      NotesCase{"NeverStopped", {on(10, 60)}, {{60, 10, kEnd, 0}}},
                      NotesCase{
                          "VelocityZeroStops", {on(10, 60), on(30, 60, 0)}, {{60, 10, 30, 0}}},
                      NotesCase{"StoppedOnItsFrameIsNotHeard", {on(10, 60), off(10, 60)}, {}},
                      NotesCase{"LowestFreeVoice",
                                {on(0, 60), on(0, 64), off(5, 60), on(6, 67)},
                                {{60, 0, 5, 0}, {64, 0, kEnd, 1}, {67, 6, kEnd, 0}}},
                      NotesCase{"NinthIsDropped",
                                {on(0, 60), on(0, 61), on(0, 62), on(0, 63), on(0, 64), on(0, 65),
                                 on(0, 66), on(0, 67), on(0, 68), off(9, 68)},
                                {{60, 0, kEnd, 0},
                                 {61, 0, kEnd, 1},
                                 {62, 0, kEnd, 2},
                                 {63, 0, kEnd, 3},
                                 {64, 0, kEnd, 4},
                                 {65, 0, kEnd, 5},
                                 {66, 0, kEnd, 6},
                                 {67, 0, kEnd, 7}}},
                      // A key sounding twice: its note-off frees the first voice that sounds it.
                      NotesCase{"SameKeyTwice",
                                {on(0, 60), on(2, 60), off(4, 60), off(8, 60)},
                                {{60, 0, 4, 0}, {60, 2, 8, 1}}}),
    [](const ::testing::TestParamInfo<NotesCase>& info) { return info.param.name; });

// A pile's notes know how many events share their frame and where they stand among them.
TEST(ExpectedNotesOfAPile, CountTheEventsOnTheirFrame)
{
    const std::vector<ExpectedNote> notes =
        expectedNotes({on(5, 30), off(5, 30), on(5, 100), on(7, 101)}, kEnd);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].eventsOnItsFrame, 3);
    EXPECT_EQ(notes[0].indexOnItsFrame, 2);
    EXPECT_EQ(notes[1].eventsOnItsFrame, 1);
    EXPECT_EQ(notes[1].indexOnItsFrame, 0);
}
} // namespace
