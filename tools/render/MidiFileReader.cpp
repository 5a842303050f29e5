/*
 * Turns the bytes of a MIDI file into tracks of events with absolute ticks, and throws at the
 * first thing it cannot accept. parseMidiFile walks the chunks with one Cursor over the whole file
 * and gives each MTrk chunk a second Cursor limited to that chunk, so a damaged track cannot read
 * into the next one. readTrack takes a delta time and a first byte, and that byte decides which
 * helper reads the rest. Running status is the one piece of state carried from event to event, and
 * it lasts for a single track.
 */
#include "tools/render/MidiFileReader.h"

#include "tools/render/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
constexpr std::size_t kChunkHeaderBytes = 8; // four type characters, a 32-bit length
constexpr std::uint32_t kMinHeaderLength = 6;
constexpr std::uint16_t kSmpteDivisionBit = 0x8000;
constexpr int kMaxVariableLengthBytes = 4;

std::string hexByte(unsigned char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Reads forward through one region of the file. Every read is checked against the region's
// end; a problem is reported with the region's name and the file offset where it was seen.
class Cursor
{
public:
    // Keeps a reference to `bytes`, which must outlive the cursor. The caller ensures that begin
    // <= end <= bytes.size(); the later checks compare with `end` alone.
    Cursor(const std::vector<unsigned char>& bytes, std::size_t begin, std::size_t end,
           std::string region, std::string endedEarly)
        : bytes(bytes), position(begin), end(end), region(std::move(region)),
          endedEarly(std::move(endedEarly))
    {
    }

    bool atEnd() const { return position == end; }
    std::size_t remaining() const { return end - position; }
    std::size_t offset() const { return position; }

    unsigned char next()
    {
        if (atEnd())
            fail(endedEarly);
        return bytes[position++];
    }

    // Most significant byte first: 00 00 01 E0 gives 480. The result has room for at most four
    // bytes.
    std::uint32_t bigEndian(int byteCount)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < byteCount; ++i)
            value = (value << 8) | next();
        return value;
    }

    // The format's variable-length number: seven bits a byte, the high bit set on every byte
    // but the last, at most four bytes.
    std::uint32_t variableLength()
    {
        // For 81 48, the first byte leaves 1 and has its high bit set, so the loop goes on; the
        // second makes 1 * 128 + 72 = 200 and ends it.
        std::uint32_t value = 0;
        for (int i = 0; i < kMaxVariableLengthBytes; ++i)
        {
            const unsigned char byte = next();
            value = (value << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0)
                return value;
        }
        failOnLastByte("a variable-length number longer than four bytes");
    }

    std::vector<unsigned char> take(std::size_t count)
    {
        // Compared with what remains, since position + count could overflow for a huge count.
        if (count > remaining())
            fail(endedEarly);
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(position);
        position += count;
        return std::vector<unsigned char>(first, first + static_cast<std::ptrdiff_t>(count));
    }

    // Goes through take() so that skipping past the end fails as reading does.
    void skip(std::size_t count) { take(count); }

    [[noreturn]] void fail(const std::string& problem) const { failAt(position, problem); }

    // A problem with the byte read last.
    [[noreturn]] void failOnLastByte(const std::string& problem) const
    {
        // Needs at least one byte read before it, or the offset would wrap below zero.
        failAt(position - 1, problem);
    }

private:
    [[noreturn]] void failAt(std::size_t offset, const std::string& problem) const
    {
        // The cursor over the whole file has no region name, so its messages start with the
        // problem itself.
        const std::string where = region.empty() ? "" : region + ": ";
        throw MidiFileError(where + problem + " (byte " + std::to_string(offset) + ")");
    }

    const std::vector<unsigned char>& bytes;
    std::size_t position;
    std::size_t end;
    std::string region;
    std::string endedEarly;
};

struct Header
{
    int format;
    std::size_t trackCount;
    int ticksPerQuarter;
};

// Expects `file` at offset 0 and leaves it at the first chunk after the header. The values are
// checked once the header has been consumed, so those errors give the offset of the header's end.
Header readHeader(const std::vector<unsigned char>& bytes, Cursor& file)
{
    // The size is tested first, so that memcmp does not read past the end of a shorter file.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0)
        throw MidiFileError("not a MIDI file (it does not start with an MThd header)");
    file.skip(4);
    const std::uint32_t length = file.bigEndian(4);
    // Also keeps the subtraction in the last skip from wrapping: a length of 8 skips 2 bytes, but
    // 5 would become a huge count.
    if (length < kMinHeaderLength)
        file.fail("the MThd header is " + std::to_string(length) +
                  " bytes long, shorter than the 6 it needs");
    if (length > file.remaining())
        file.fail("truncated: the file ends inside its MThd header");
    const int format = static_cast<int>(file.bigEndian(2));
    const std::size_t trackCount = file.bigEndian(2);
    const auto division = static_cast<std::uint16_t>(file.bigEndian(2));
    file.skip(length - kMinHeaderLength); // later versions of the format may add fields

    if (format == 2)
        file.fail("MIDI file format 2 (independent sequences) is not supported");
    if (format > 2)
        file.fail("unknown MIDI file format " + std::to_string(format));
    if (trackCount == 0)
        file.fail("the header declares no tracks");
    if (format == 0 && trackCount != 1)
        file.fail("a format 0 file holds one track, this header declares " +
                  std::to_string(trackCount));
    // The top bit marks SMPTE time. 0x01E0 has it clear and means 480 ticks per quarter note.
    if ((division & kSmpteDivisionBit) != 0)
        file.fail("time in SMPTE frames (a negative division) is not supported");
    if (division == 0)
        file.fail("the header's division is 0 ticks per quarter note");
    return Header{format, trackCount, division};
}

// The number of data bytes after a channel message's status.
int dataByteCount(unsigned char status)
{
    // The low four bits are the channel, so 0xC5 counts as 0xC0. Program change and channel
    // pressure carry one data byte, the other channel messages two.
    const unsigned char kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// A status byte starts a message and becomes the running status; a data byte continues the
// running status of an earlier channel message.
std::vector<unsigned char> readChannelMessage(Cursor& track, unsigned char first,
                                              unsigned char& runningStatus)
{
    // After 90 3C 64, the bytes 40 64 reuse status 90 and come back as 90 40 64, so callers get a
    // complete message either way. Zero stands for no running status, as a real status has its
    // high bit set.
    const bool hasStatus = (first & 0x80) != 0;
    if (hasStatus)
        runningStatus = first;
    else if (runningStatus == 0)
        track.failOnLastByte("a data byte where a status byte is needed");
    std::vector<unsigned char> message{runningStatus};
    if (!hasStatus)
        message.push_back(first);
    // The size includes the status byte, hence <=: a note-on goes from 1 to 3 bytes, a program
    // change from 1 to 2.
    while (static_cast<int>(message.size()) <= dataByteCount(runningStatus))
    {
        const unsigned char data = track.next();
        if ((data & 0x80) != 0)
            track.failOnLastByte("status byte " + hexByte(data) + " inside a message's data");
        message.push_back(data);
    }
    return message;
}

void checkMetaLength(Cursor& track, unsigned char type, std::size_t length)
{
    // Called after the length is read and before the body is taken, so a wrong length is reported
    // as such even where the track is also too short for it.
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
std::vector<unsigned char> readLengthPrefixed(Cursor& track, unsigned char first)
{
    // The length is checked and then dropped: FF 51 03 07 A1 20 is kept as FF 51 07 A1 20. Code
    // that reads the event gets the body's size from the size of `bytes`.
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

MidiTrack readTrack(Cursor& track)
{
    MidiTrack result;
    // The file stores the time since the previous event; the sum makes it absolute. Deltas of 0,
    // 480 and 240 give ticks 0, 480 and 720. Meta and sysex events move the time on too.
    std::int64_t tick = 0;
    unsigned char runningStatus = 0;
    while (!track.atEnd())
    {
        tick += track.variableLength();
        const unsigned char first = track.next();
        MidiFileEvent event{tick, {}};
        // These have to be tested before the range check below, which would otherwise refuse them
        // as well.
        if (first == kMetaStatus || first == kSysexStatus || first == kEscapeStatus)
        {
            event.bytes = readLengthPrefixed(track, first);
            runningStatus = 0; // the format cancels running status at meta and sysex events
        }
        else if (first >= 0xF0)
            track.failOnLastByte("status byte " + hexByte(first) +
                                 " is not allowed in a MIDI file");
        else
            event.bytes = readChannelMessage(track, first, runningStatus);
        result.events.push_back(std::move(event));
        // The End of Track event is stored before this test, so it is the last event of a returned
        // track and its tick tells where the track ends.
        if (result.events.back().isMeta(kMetaEndOfTrack))
        {
            if (!track.atEnd())
                track.fail("data after the End of Track event");
            return result;
        }
    }
    // Reached for an empty chunk too, as the loop then does not run.
    track.fail("the track ends without an End of Track event");
}

std::vector<unsigned char> readAll(std::FILE* file)
{
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    std::size_t count = 0;
    // fread gives 0 both at the end of the file and on an error, so ferror has to tell them apart
    // afterwards.
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    if (std::ferror(file))
        throw MidiFileError(std::string("cannot read: ") + std::strerror(errno));
    return bytes;
}

std::vector<unsigned char> readWholeFile(const std::string& path)
{
    if (isStandardStream(path))
        return readAll(stdin);
    // Closes the file on return and also when readAll throws. Standard input, above, is left open.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file)
        throw MidiFileError(std::string("cannot open: ") + std::strerror(errno));
    return readAll(file.get());
}
} // namespace

MidiFile parseMidiFile(const std::vector<unsigned char>& bytes)
{
    Cursor file(bytes, 0, bytes.size(), "", "truncated: the file ends inside its MThd header");
    const Header header = readHeader(bytes, file);
    MidiFile result{header.format, header.ticksPerQuarter, {}};
    // Counts the tracks read, not the chunks passed, so an unknown chunk between two tracks does
    // not use up one of the declared tracks.
    while (result.tracks.size() < header.trackCount)
    {
        if (file.remaining() < kChunkHeaderBytes)
            file.fail("truncated: the file ends after " + std::to_string(result.tracks.size()) +
                      " of the " + std::to_string(header.trackCount) +
                      " tracks its header declares");
        const std::vector<unsigned char> type = file.take(4);
        const std::uint32_t length = file.bigEndian(4);
        // Once this holds, begin + length below lies within the file, as the track's cursor
        // requires.
        if (length > file.remaining())
            file.fail("truncated: a chunk declares " + std::to_string(length) +
                      " bytes where only " + std::to_string(file.remaining()) + " remain");
        // The file cursor jumps over the whole chunk before its contents are parsed, so where the
        // next chunk starts depends on the declared length alone.
        const std::size_t begin = file.offset();
        file.skip(length);
        if (std::memcmp(type.data(), "MTrk", 4) != 0)
            continue; // a chunk type this reader does not know: the format says to skip it
        const std::string name = "track " + std::to_string(result.tracks.size() + 1);
        Cursor track(bytes, begin, begin + length, name,
                     "the track ends in the middle of an event");
        result.tracks.push_back(readTrack(track));
    }
    return result;
}

MidiFile readMidiFile(const std::string& path)
{
    return parseMidiFile(readWholeFile(path));
}
