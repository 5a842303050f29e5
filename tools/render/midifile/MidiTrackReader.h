// Reads the events of one track chunk, as far as they go: to the End of Track event, to the
// end of the region, or to where only zero bytes are left. What to make of an ending other than
// End of Track is the caller's (MidiFileReader.h).
#pragma once

#include "tools/render/midifile/ByteCursor.h"

#include <string>
#include <vector>

enum class TrackEnding
{
    EndOfTrack,  // at its End of Track event
    EventsEnd,   // at the region's end, or where only zero bytes are left
    CutMidEvent, // the region ends inside an event
};

struct TrackRead
{
    MidiTrack track;
    TrackEnding ending;
    std::size_t end; // after the last whole event
    std::string cut; // CutMidEvent: the problem, as a message
};

// `name` ("track 2") begins every message. Throws MidiFileError for an event the format does not
// allow; an event cut off by the region's end is reported as CutMidEvent instead.
TrackRead readTrack(const std::vector<unsigned char>& bytes, ByteRegion region,
                    const std::string& name);
