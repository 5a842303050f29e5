// Reads Standard MIDI Files of format 0 and 1. Anything the format does not allow is refused
// with the byte offset where it was found, never guessed around, except damage whose meaning is
// not in doubt, which players take and which is repaired and reported unless the policy is to
// refuse it (MidiFile::repairs says what was done):
// - the last track without End of Track: it ends after its last event;
// - the last track's chunk length too short or past the end of the file, where the track's
//   events run to an End of Track event or to the end of the file: the events are read;
// - zero bytes after a track's events inside its chunk: skipped as padding;
// - a RIFF RMID file: the Standard MIDI File in its data chunk is read.
#pragma once

#include "tools/render/midifile/MidiFile.h"
#include "tools/render/system/StandardStreams.h"

#include <string>
#include <vector>

enum class DamagePolicy
{
    Repair, // repair what is listed above, and report it
    Refuse, // refuse that too
};

// Parses a whole file held in memory. Chunks of unknown types are skipped, as the format asks;
// chunks after the last track the header declares are not read. Throws MidiFileError naming the
// problem and the byte offset where it was found, for:
// - a missing header, format 2, or a division in SMPTE frames;
// - a chunk longer than the file, or fewer tracks than the header declares;
// - a track other than the last without End of Track, or data other than zeros after it;
// - an event cut off by the end of its track;
// - a data byte where a status is needed (running status does not pass meta and sysex events),
//   or a status byte where data is needed;
// - a system status other than F0, F7 and FF;
// - a delta time longer than four bytes;
// - a Set Tempo or End of Track event of the wrong length.
MidiFile parseMidiFile(const std::vector<unsigned char>& bytes,
                       DamagePolicy policy = DamagePolicy::Repair);

// Reads the file (or standard input) and parses it; throws MidiFileError when it cannot be read.
MidiFile readMidiFile(const NamedFile& file, DamagePolicy policy = DamagePolicy::Repair);
