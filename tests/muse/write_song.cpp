// Writes the MusE test's song: a synth track holding Quelbor (VST 2.4 or LV2), played by a MIDI
// track of one part of the test's notes (TestNotes.h) and routed to the one audio output, and the
// notes as placed on MusE's grid, as a table for the checker. MusE keeps 384 ticks a beat and its
// tempo in whole microseconds, so at 1,280,000 µs a beat a tick is 147 frames at 44100 frames per
// second and every tick has a whole frame; a note on no tick would be moved by MusE's rounding.
// Usage: write_song <quelbor_test_notes.lua> <song.med> <placed notes> VST2|LV2 [<LV2 URI>]

#include "tests/ardour/TestNotes.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr long kFramesPerTick = 147;
constexpr long kTicksPerBeat = 384;
constexpr long kMicrosecondsPerBeat = 1280000;
constexpr long kSessionTicks = 6 * 44100 / kFramesPerTick; // the checked 6 s
constexpr int kVelocity = 100;

// The synth's identity as MusE reads it: its type, and for LV2 its URI. MusE finds a VST 2.4
// synth by its file's name and its label, an LV2 one by its URI.
std::string synthOf(bool lv2, const std::string& uri)
{
    return std::string("      <synthType>") + (lv2 ? "LV2 (synths)" : "VST (synths)") +
           "</synthType>\n" + (lv2 ? "      <uri>" + uri + "</uri>\n" : "") +
           "      <class>Quelbor</class>\n"
           "      <label>Quelbor</label>\n";
}

std::string songOf(const std::vector<TestNote>& notes, bool lv2, const std::string& uri)
{
    std::string events;
    for (const TestNote& note : notes)
        events += "        <event tick=\"" + std::to_string(note.first / kFramesPerTick) +
                  "\" len=\"" + std::to_string((note.end - note.first) / kFramesPerTick) +
                  "\" a=\"" + std::to_string(note.number) + "\" b=\"" + std::to_string(kVelocity) +
                  "\" />\n";
    const std::string tempo = std::to_string(kMicrosecondsPerBeat);
    return "<?xml version=\"1.0\"?>\n"
           "<muse version=\"3.3\">\n"
           "  <song>\n"
           "    <master>1</master>\n"
           "    <loop>0</loop>\n"
           "    <len>" +
           std::to_string(kSessionTicks + kTicksPerBeat) +
           "</len>\n"
           "    <sampleRate>44100</sampleRate>\n"
           "    <AudioOutput>\n"
           "      <name>Out 1</name>\n"
           "      <channels>2</channels>\n"
           "      </AudioOutput>\n"
           "    <SynthI>\n"
           "      <name>Quelbor</name>\n"
           "      <channels>2</channels>\n" +
           synthOf(lv2, uri) +
           "      <port>0</port>\n"
           "      </SynthI>\n"
           "    <miditrack>\n"
           "      <name>Notes</name>\n"
           "      <device>0</device>\n"
           "      <channel>0</channel>\n"
           "      <part>\n"
           "        <name>Notes</name>\n"
           "        <poslen tick=\"0\" len=\"" +
           std::to_string(kSessionTicks) + "\" />\n" + events +
           "        </part>\n"
           "      </miditrack>\n"
           "    <Route channel=\"0\" channels=\"2\">\n"
           "      <source name=\"Quelbor\"/>\n"
           "      <dest name=\"Out 1\"/>\n"
           "      </Route>\n"
           "    <tempolist fix=\"" +
           tempo +
           "\">\n"
           "      <tempo at=\"21474837\">\n"
           "        <tick>0</tick>\n"
           "        <val>" +
           tempo +
           "</val>\n"
           "        </tempo>\n"
           "      </tempolist>\n"
           "    <siglist>\n"
           "      <sig at=\"21474836\">\n"
           "        <tick>0</tick>\n"
           "        <nom>4</nom>\n"
           "        <denom>4</denom>\n"
           "        </sig>\n"
           "      </siglist>\n"
           "    </song>\n"
           "  </muse>\n";
}

} // namespace

int main(int argc, char** argv)
{
    const bool lv2 = argc == 6 && std::strcmp(argv[4], "LV2") == 0;
    if (!lv2 && !(argc == 5 && std::strcmp(argv[4], "VST2") == 0))
    {
        std::fprintf(stderr,
                     "usage: %s <quelbor_test_notes.lua> <song.med> <placed notes> "
                     "VST2|LV2 [<LV2 URI>]\n",
                     argv[0]);
        return 2;
    }
    const std::vector<TestNote> table = readTestNotes(argv[1]);
    if (table.empty())
        return 1;
    const std::vector<TestNote> notes = placedOnGrid(table, kFramesPerTick);
    if (!writeTestNotes(argv[3], notes, "The MusE test's notes, on its grid of 147 frames."))
        return 1;
    std::ofstream song(argv[2]);
    song << songOf(notes, lv2, lv2 ? argv[5] : "");
    song.close();
    if (!song)
    {
        std::printf("FAILED: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu notes, %ld ticks a beat at %ld µs a beat, %ld frames a tick\n", argv[2],
                notes.size(), kTicksPerBeat, kMicrosecondsPerBeat, kFramesPerTick);
    return 0;
}
