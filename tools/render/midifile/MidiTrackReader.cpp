/*
 * Turns the bytes of one track chunk into timed events and tells the caller where and how they
 * end. A first pass stops at the chunk's end; if it met no End of Track and more bytes may be
 * read, a second pass carries on from the last whole event, with the same tick and running status.
 * Both passes append to one event list, so each ending carries an event count, and the caller cuts
 * the list to the count of the ending it picks.
 */
#include "tools/render/midifile/MidiTrackReader.h"

#include "tools/render/system/Messages.h"

namespace
{
// The number of data bytes after a channel message's status.
int dataByteCount(unsigned char status)
{
    const unsigned char kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// A status byte starts a message and becomes the running status; a data byte continues the
// running status of an earlier channel message.
std::vector<unsigned char> readChannelMessage(ByteCursor& track, unsigned char first,
                                              unsigned char& runningStatus)
{
    const bool hasStatus = (first & 0x80) != 0;
    // Zero can stand for no running status, since a real status byte has its high bit set.
    if (hasStatus)
        runningStatus = first;
    else if (runningStatus == 0)
        track.failOnLastByte("a data byte where a status byte is needed");
    std::vector<unsigned char> message{runningStatus};
    if (!hasStatus)
        message.push_back(first);
    // The size includes the status byte, hence <=. For 0x90 under running status the message
    // already holds two bytes, so one more is read and the loop ends at three.
    while (static_cast<int>(message.size()) <= dataByteCount(runningStatus))
    {
        const unsigned char data = track.next();
        if ((data & 0x80) != 0)
            track.failOnLastByte("status byte " + hexByte(data) + " inside a message's data");
        message.push_back(data);
    }
    return message;
}

void checkMetaLength(ByteCursor& track, unsigned char type, std::size_t length)
{
    const auto expect = [&](std::size_t wanted, const char* name)
    {
        if (length != wanted)
            track.fail(std::string("a ") + name + " event holds " + std::to_string(wanted) +
                       " bytes, this one " + std::to_string(length));
    };
    if (type == kMetaSetTempo)
        expect(3, "Set Tempo");
    else if (type == kMetaEndOfTrack)
        expect(0, "End of Track");
}

// A meta or sysex event: its leading byte(s), then a length and that many bytes.
std::vector<unsigned char> readLengthPrefixed(ByteCursor& track, unsigned char first)
{
    std::vector<unsigned char> event{first};
    if (first == kMetaStatus)
        event.push_back(track.next());
    const std::uint32_t length = track.variableLength();
    // Checked before the body is taken, so a wrong length is reported as such even where the body
    // would also run past the region.
    if (first == kMetaStatus)
        checkMetaLength(track, event[1], length);
    const std::vector<unsigned char> body = track.take(length);
    event.insert(event.end(), body.begin(), body.end());
    return event;
}

MidiFileEvent readEvent(ByteCursor& track, std::int64_t& tick, unsigned char& runningStatus)
{
    tick += track.variableLength();
    const unsigned char first = track.next();
    MidiFileEvent event{tick, {}};
    if (first == kMetaStatus || first == kSysexStatus || first == kEscapeStatus)
    {
        event.bytes = readLengthPrefixed(track, first);
        runningStatus = 0; // the format cancels running status at meta and sysex events
    }
    else if (first >= 0xF0)
        track.failOnLastByte("status byte " + hexByte(first) + " is not allowed in a MIDI file");
    else
        event.bytes = readChannelMessage(track, first, runningStatus);
    return event;
}

// The tick and the running status after the last whole event.
struct TrackPosition
{
    std::int64_t tick = 0;
    unsigned char runningStatus = 0;
};

// Whole events from the cursor onto `events`, until one of the endings a cursor can meet.
TrackEnd readEvents(ByteCursor& track, TrackPosition& position, std::vector<MidiFileEvent>& events)
{
    // The count starts from the events already in the list, so in a second pass it covers both
    // passes.
    TrackEnd stop{TrackEnding::EventsEnd, track.offset(), events.size(), {}};
    // Zeros up to the region's end are left unread as possible padding; under running status 0x90,
    // three of them would otherwise pass for a note event.
    while (!track.onlyZerosLeft())
    {
        // Works on a copy: an event cut off midway may already have advanced the tick or changed
        // the running status, and a later pass must resume from the last whole event.
        TrackPosition next = position;
        try
        {
            events.push_back(readEvent(track, next.tick, next.runningStatus));
        }
        catch (const RegionEnded& ended)
        {
            stop.ending = TrackEnding::CutMidEvent;
            stop.problem = ended.what();
            return stop;
        }
        position = next;
        stop.end = track.offset();
        stop.eventCount = events.size();
        if (events.back().isMeta(kMetaEndOfTrack))
        {
            stop.ending = TrackEnding::EndOfTrack;
            return stop;
        }
    }
    return stop;
}
} // namespace

TrackRead readTrack(const std::vector<unsigned char>& bytes, ByteRegion chunk,
                    std::size_t readableEnd, const std::string& name)
{
    const char* endedEarly = "the track ends in the middle of an event";
    TrackRead read;
    TrackPosition position;
    ByteCursor inChunk(bytes, chunk.begin, chunk.end, name, endedEarly);
    read.inChunk = readEvents(inChunk, position, read.events);
    read.readOn = read.inChunk;
    if (read.inChunk.ending == TrackEnding::EndOfTrack || readableEnd <= chunk.end)
        return read;
    // Starts at the end of the last whole event, not of the chunk, so an event that straddles the
    // boundary is read again in full.
    ByteCursor pastTheChunk(bytes, read.inChunk.end, readableEnd, name, endedEarly);
    try
    {
        read.readOn = readEvents(pastTheChunk, position, read.events);
    }
    catch (const MidiFileError& notEvents)
    {
        // Events the second pass added before failing stay in the list, but the first pass's count
        // leaves them out.
        read.readOn = TrackEnd{TrackEnding::NotEvents, read.inChunk.end, read.inChunk.eventCount,
                               notEvents.what()};
    }
    return read;
}
