// What a MIDI file sends to a plug-in, placed on the frames of a render.
#pragma once

#include "host/OfflineRender.h"
#include "tools/render/midifile/MidiFile.h"

#include <cstdint>
#include <vector>

struct Timeline
{
    // Channel messages and complete system-exclusive dumps (F0 ... F7), by frame; events of
    // one tick keep file order: track after track, each in its own order. Meta events are not
    // sent, nor sysex packets of a dump divided into several events, nor F7 escapes.
    std::vector<TimedEvent> events;
    // The frame of the file's last event of any kind, End of Track included.
    std::int64_t endFrame = 0;
};

// Places every track's events through the tempo map of all the file's Set Tempo events, in
// whichever track they stand (TempoMap.h gives the rounding rule). Throws MidiFileError as
// TempoMap does.
Timeline buildTimeline(const MidiFile& file, std::int64_t sampleRate);

// The first of `events`, which are in time order, at or after `frame`.
std::vector<TimedEvent>::const_iterator firstEventFrom(const std::vector<TimedEvent>& events,
                                                       std::int64_t frame);
