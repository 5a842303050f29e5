// Reads Standard MIDI Files of format 0 and 1, strictly: anything the format does not allow
// is reported, never guessed around, so a damaged file is refused instead of half-played.
#pragma once

#include "tools/render/MidiFile.h"

#include <string>
#include <vector>

// Parses a whole file held in memory. Chunks of unknown types are skipped, as the format asks;
// chunks after the last track the header declares are not read. Throws MidiFileError naming
// the problem and the byte offset where it was found: a missing header, format 2, a division
// in SMPTE frames, a chunk longer than the file, a track without End of Track or with data
// after it, an event cut off by the end of its track, a data byte where a status is needed,
// a status byte where data is needed, a delta time longer than four bytes, or a Set Tempo or
// End of Track event of the wrong length.
MidiFile parseMidiFile(const std::vector<unsigned char>& bytes);

// Reads the file at `path` ("-": standard input) and parses it; throws MidiFileError when it cannot
// be read.
MidiFile readMidiFile(const std::string& path);
