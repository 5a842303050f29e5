/*
 * Lists one track by delta times, so that each pile of events shares the tick of its first.
 */
#include "BusyFile.h"

#include "midi/PackedMidiMsg.h"

Bytes busyFile()
{
    TrackBytes track;
    for (unsigned char note = 60; note < 69; ++note)
        track.event(note == 60 ? 3 : 0, {kMidiNoteOn, note, 100});
    for (int i = 0; i < 150; ++i)
        track.event(i == 0 ? 7 : 0, {kMidiNoteOn, 80, 100}).event(0, {kMidiNoteOff, 80, 0});
    // Note 61 ends here, so its note-off in the loop below ends nothing.
    track.event(0, {kMidiNoteOff, 61, 0}).event(0, {kMidiNoteOn, 90, 1});
    for (unsigned char note = 60; note < 69; ++note)
        track.event(5, {kMidiNoteOff, note, 0});
    return midiFile(0, 480, {track.event(1, {kMidiNoteOff, 90, 0}).endOfTrack(11)});
}
