#include "BusyFile.h"

namespace
{
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kNoteOff = 0x80;
} // namespace

Bytes busyFile()
{
    TrackBytes track;
    for (unsigned char note = 60; note < 69; ++note)
        track.event(note == 60 ? 3 : 0, {kNoteOn, note, 100});
    for (int i = 0; i < 150; ++i)
        track.event(i == 0 ? 7 : 0, {kNoteOn, 80, 100}).event(0, {kNoteOff, 80, 0});
    track.event(0, {kNoteOff, 61, 0}).event(0, {kNoteOn, 90, 1});
    for (unsigned char note = 60; note < 69; ++note)
        track.event(5, {kNoteOff, note, 0});
    return midiFile(0, 480, {track.event(1, {kNoteOff, 90, 0}).endOfTrack(11)});
}
