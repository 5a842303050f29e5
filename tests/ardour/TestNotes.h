// The notes the real-host tests play, read from the one table that holds them: the
// `local notes = { ... }` table of quelbor_test_notes.lua, whose DSP script plays them in Ardour
// and from which the Qtractor test writes its MIDI clip. Frames count at 44100 frames per second
// from the session's first frame.
#pragma once

#include <vector>

struct TestNote
{
    int number;
    long first; // the frame of its note-on
    long end;   // the frame of its note-off, the first frame without it
};

// The table's `{ note, first frame, end frame }` rows in their order. Prints why and returns
// nothing when the file cannot be read or holds no such table, or the table no row.
std::vector<TestNote> readTestNotes(const char* path);
