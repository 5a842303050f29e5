// Reads the events of one track chunk forward, once: to the End of Track event, to the chunk's
// end, or to where only zero bytes are left in it. The last track's length field may be wrong,
// so its events can also be read on past the chunk's end, from where they stopped in it, up to
// the end of the file. What to make of either ending is the file reader's, which decides every
// repair (MidiFileReader.cpp).
#pragma once

#include "tools/render/midifile/ByteCursor.h"

#include <string>
#include <vector>

enum class TrackEnding
{
    EndOfTrack,  // at its End of Track event
    EventsEnd,   // at the end of what was read, or where only zero bytes are left there
    CutMidEvent, // the end of what was read falls inside an event
    NotEvents,   // read on past the chunk only: bytes the format does not allow
};

// Where and how the events stopped.
struct TrackEnd
{
    TrackEnding ending;
    std::size_t end;        // after the last whole event
    std::size_t eventCount; // the events up to there
    std::string problem;    // CutMidEvent and NotEvents: the message
};

struct TrackRead
{
    // Every whole event read, in the chunk and then past it.
    std::vector<MidiFileEvent> events;
    TrackEnd inChunk;
    // Where the events stopped when read on past the chunk; inChunk when they were not.
    TrackEnd readOn;
};

// `name` ("track 2") begins every message. Throws MidiFileError for an event inside the chunk
// that the format does not allow; one cut off by the chunk's end ends it as CutMidEvent. The
// events are read on past chunk.end, up to `readableEnd`, when that lies beyond it and they did
// not stop at an End of Track event in the chunk.
TrackRead readTrack(const std::vector<unsigned char>& bytes, ByteRegion chunk,
                    std::size_t readableEnd, const std::string& name);
