// The notes the real-host tests play, read from the one table that holds them: the
// `local notes = { ... }` table of quelbor_test_notes.lua, whose DSP script plays them in Ardour
// and from which the Qtractor, MusE and LMMS tests write their hosts' files. Frames count at 44100
// frames per second from the session's first frame. A host that keeps its events on a grid of its
// own plays the table placed on that grid, which is written beside its files for the checker.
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

// The notes with each frame moved to the nearest multiple of `grid` frames, for a host whose
// events fall only on such frames.
std::vector<TestNote> placedOnGrid(std::vector<TestNote> notes, long grid);

// Writes the notes as a table that readTestNotes reads, under a comment line; prints why and
// returns false when the file cannot be written.
bool writeTestNotes(const char* path, const std::vector<TestNote>& notes, const char* comment);
