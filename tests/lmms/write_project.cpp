// Writes the LMMS test's project: one instrument track holding the 32-bit DLL through LMMS's
// VST 2.4 instrument and one pattern of the test's notes (TestNotes.h), placed on LMMS's grid,
// and the placed notes as a table for the checker. LMMS keeps 48 ticks a beat, so at 875 beats
// per minute a tick is 63 frames at 44100 frames per second and every tick has a whole frame.
//
// LMMS renders in periods of 256 frames and has two faults of its own, which the placement keeps
// out of the test of Quelbor: a note-off on a period's first frame may be sent a whole period
// late, and notes starting on one frame reach the plug-in in an order that changes from run to
// run. So a note-off that would fall on a period's first frame is moved a tick later, and of
// notes starting on one frame, those past the eighth start a twentieth of a second later, where
// every voice is still busy and the note is dropped whatever the order of the chord; long enough
// after for the checker to tell the eight sines apart in the frames between. Given
// `period-note-offs`, every note-off falls on a period's first frame instead: the project that
// shows the first fault.
//
// Usage: write_project <quelbor_test_notes.lua> <plug-in> <project.mmp> <placed notes>
//            avoid-faults|period-note-offs

#include "tests/ardour/TestNotes.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr long kFramesPerTick = 63;
constexpr long kBeatsPerMinute = 875;
constexpr long kTicksPerBar = 4 * 48;
constexpr long kPeriod = 256;
// A frame both on the grid and on a period's first frame: 63 and 256 share no factor.
constexpr long kGridPeriod = kFramesPerTick * kPeriod;
constexpr int kVoices = 8;
constexpr long kLateStart = 35 * kFramesPerTick; // 2205 frames, a twentieth of a second
constexpr long kSessionFrames = 6 * 44100;

std::vector<TestNote> placedForLmms(const std::vector<TestNote>& table, bool periodNoteOffs)
{
    std::vector<TestNote> notes = placedOnGrid(table, kFramesPerTick);
    std::map<long, int> startingOn;
    for (TestNote& note : notes)
    {
        if (++startingOn[note.first] > kVoices)
            note.first += kLateStart;
        if (periodNoteOffs)
            note.end = (note.end + kGridPeriod / 2) / kGridPeriod * kGridPeriod;
        else if (note.end % kPeriod == 0)
            note.end += kFramesPerTick;
        if (note.end <= note.first)
            note.end += kGridPeriod;
    }
    return notes;
}

// The notes in one pattern from the song's start, and an empty pattern after the checked
// six seconds, whose end is the song's end and so the render's.
std::string projectOf(const std::vector<TestNote>& notes, const std::string& plugin)
{
    std::string pattern;
    for (const TestNote& note : notes)
        pattern += "     <note key=\"" + std::to_string(note.number) +
                   "\" vol=\"100\" pan=\"0\" pos=\"" + std::to_string(note.first / kFramesPerTick) +
                   "\" len=\"" + std::to_string((note.end - note.first) / kFramesPerTick) +
                   "\"/>\n";
    const long lastBar = kSessionFrames / kFramesPerTick / kTicksPerBar * kTicksPerBar;
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE lmms-project>\n"
           "<lmms-project version=\"1.0\" creator=\"LMMS\" creatorversion=\"1.2.2\" "
           "type=\"song\">\n"
           " <head bpm=\"" +
           std::to_string(kBeatsPerMinute) +
           "\" timesig_numerator=\"4\" timesig_denominator=\"4\" mastervol=\"100\" "
           "masterpitch=\"0\"/>\n"
           " <song>\n"
           "  <trackcontainer type=\"song\">\n"
           "   <track type=\"0\" name=\"Quelbor\" muted=\"0\" solo=\"0\">\n"
           "    <instrumenttrack vol=\"100\" pan=\"0\" fxch=\"0\" basenote=\"57\" pitch=\"0\" "
           "pitchrange=\"1\" usemasterpitch=\"1\">\n"
           "     <instrument name=\"vestige\">\n"
           "      <vestige plugin=\"" +
           plugin +
           "\"/>\n"
           "     </instrument>\n"
           "    </instrumenttrack>\n"
           "    <pattern type=\"1\" name=\"notes\" pos=\"0\" muted=\"0\" steps=\"16\">\n" +
           pattern +
           "    </pattern>\n"
           "    <pattern type=\"1\" name=\"end\" pos=\"" +
           std::to_string(lastBar) +
           "\" muted=\"0\" steps=\"16\"/>\n"
           "   </track>\n"
           "  </trackcontainer>\n"
           " </song>\n"
           "</lmms-project>\n";
}

} // namespace

int main(int argc, char** argv)
{
    const bool periodNoteOffs = argc == 6 && std::strcmp(argv[5], "period-note-offs") == 0;
    if (argc != 6 || (!periodNoteOffs && std::strcmp(argv[5], "avoid-faults") != 0))
    {
        std::fprintf(stderr,
                     "usage: %s <quelbor_test_notes.lua> <plug-in> <project.mmp> "
                     "<placed notes> avoid-faults|period-note-offs\n",
                     argv[0]);
        return 2;
    }
    const std::vector<TestNote> table = readTestNotes(argv[1]);
    if (table.empty())
        return 1;
    const std::vector<TestNote> notes = placedForLmms(table, periodNoteOffs);
    if (!writeTestNotes(argv[4], notes,
                        periodNoteOffs
                            ? "The LMMS test's notes, every note-off on a period's "
                              "first frame."
                            : "The LMMS test's notes, on its grid, clear of its faults."))
        return 1;
    std::ofstream project(argv[3]);
    project << projectOf(notes, argv[2]);
    project.close();
    if (!project)
    {
        std::printf("FAILED: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%s: %zu notes at %ld beats per minute, %ld frames a tick\n", argv[3], notes.size(),
                kBeatsPerMinute, kFramesPerTick);
    return 0;
}
