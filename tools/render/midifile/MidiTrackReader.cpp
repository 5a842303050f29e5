#include "tools/render/midifile/MidiTrackReader.h"

#include <cstdio>

namespace
{
std::string hexByte(unsigned char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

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
    if (hasStatus)
        runningStatus = first;
    else if (runningStatus == 0)
        track.failOnLastByte("a data byte where a status byte is needed");
    std::vector<unsigned char> message{runningStatus};
    if (!hasStatus)
        message.push_back(first);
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

} // namespace

TrackRead readTrack(const std::vector<unsigned char>& bytes, ByteRegion region,
                    const std::string& name)
{
    ByteCursor track(bytes, region.begin, region.end, name,
                     "the track ends in the middle of an event");
    TrackRead result{{}, TrackEnding::EventsEnd, region.begin, {}};
    std::int64_t tick = 0;
    unsigned char runningStatus = 0;
    while (!track.onlyZerosLeft())
    {
        try
        {
            result.track.events.push_back(readEvent(track, tick, runningStatus));
        }
        catch (const RegionEnded& ended)
        {
            result.ending = TrackEnding::CutMidEvent;
            result.cut = ended.what();
            return result;
        }
        result.end = track.offset();
        if (result.track.events.back().isMeta(kMetaEndOfTrack))
        {
            result.ending = TrackEnding::EndOfTrack;
            return result;
        }
    }
    return result;
}
