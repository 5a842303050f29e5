// Writes the test's notes as the Qtractor session's clip (NotesClip.h); the session must be given
// the same ticks per beat and tempo.
// Usage: write_clip <quelbor_test_notes.lua> <clip.mid> <ticks per beat> <beats per minute>

#include "tests/ardour/NotesClip.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr,
                     "usage: %s <quelbor_test_notes.lua> <clip.mid> <ticks per beat> "
                     "<beats per minute>\n",
                     argv[0]);
        return 2;
    }
    const long ticksPerBeat = std::atol(argv[3]);
    const long beatsPerMinute = std::atol(argv[4]);
    if (!oneTickAFrame(ticksPerBeat, beatsPerMinute))
    {
        std::fprintf(stderr,
                     "%s: %ld ticks per beat at %ld beats per minute are not one tick a frame\n",
                     argv[0], ticksPerBeat, beatsPerMinute);
        return 2;
    }
    const std::vector<TestNote> notes = readTestNotes(argv[1]);
    if (notes.empty())
        return 1;
    if (!writeBytes(argv[2], notesClip(notes, ticksPerBeat, beatsPerMinute)))
    {
        std::printf("FAILED: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu notes, %ld ticks per beat at %ld beats per minute\n", argv[2],
                notes.size(), ticksPerBeat, beatsPerMinute);
    return 0;
}
