// The test's notes (TestNotes.h) as a Standard MIDI File of one track whose tick is one frame at
// 44100 frames per second, so that every note lands on its exact frame: the clip of the Qtractor
// session, and the file every real host's recording of the notes is checked against. A tick is
// one frame when the ticks per beat and the tempo in beats per minute multiply to 44100 * 60.
// On one frame the events keep the generator's order: the table's order, each note's note-on
// before its note-off. The file ends at the session's end, 6 s in.
#pragma once

#include "tests/ardour/TestNotes.h"
#include "tests/support/MidiFileBytes.h"

#include <vector>

// Whether `ticksPerBeat` at `beatsPerMinute` make one tick a frame in a MIDI file, which holds
// at most 0x7fff ticks per beat and a whole number of microseconds per beat.
bool oneTickAFrame(long ticksPerBeat, long beatsPerMinute);

Bytes notesClip(const std::vector<TestNote>& notes, long ticksPerBeat, long beatsPerMinute);

// Writes the file; false when it cannot be written.
bool writeBytes(const char* path, const Bytes& bytes);
