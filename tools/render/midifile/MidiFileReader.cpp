#include "tools/render/midifile/MidiFileReader.h"

#include "tools/render/audio/StandardStreams.h"
#include "tools/render/midifile/MidiTrackReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace
{
constexpr std::size_t kChunkHeaderBytes = 8; // four type characters, a 32-bit length
constexpr std::size_t kRiffHeaderBytes = 12; // "RIFF", its 32-bit length, "RMID"
constexpr std::size_t kRiffTypeOffset = 8;
// The header's fields, from the start of its chunk.
constexpr std::size_t kHeaderLengthField = 4;
constexpr std::size_t kFormatField = 8;
constexpr std::size_t kTrackCountField = 10;
constexpr std::size_t kDivisionField = 12;
constexpr std::uint32_t kMinHeaderLength = 6;
constexpr std::uint16_t kSmpteDivisionBit = 0x8000;

std::string chunkPastTheEnd(std::uint32_t length, std::size_t remaining)
{
    return "a chunk declares " + std::to_string(length) + " bytes where only " +
           std::to_string(remaining) + " remain";
}

bool onlyZeros(const std::vector<unsigned char>& bytes, std::size_t begin, std::size_t end)
{
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end),
                       [](unsigned char byte) { return byte == 0; });
}

// The repairs made, or the refusal of the first one.
class Repairs
{
public:
    explicit Repairs(DamagePolicy policy) : policy(policy) {}

    void make(std::size_t offset, const std::string& damage, const std::string& repair)
    {
        if (policy == DamagePolicy::Refuse)
            throw MidiFileError(atByte(damage, offset));
        made.push_back(atByte(damage, offset) + "; " + repair);
    }

    std::vector<std::string> made;

private:
    DamagePolicy policy;
};

// The Standard MIDI File in `bytes`: all of them, or the data chunk of a RIFF RMID file.
ByteRegion standardMidiFileIn(const std::vector<unsigned char>& bytes, Repairs& repairs)
{
    ByteCursor riff(bytes, 0, bytes.size(), "RIFF RMID file",
                    "truncated: the file ends inside a RIFF chunk");
    if (!riff.startsWith("RIFF"))
        return {0, bytes.size()};
    if (bytes.size() < kRiffHeaderBytes || std::memcmp(&bytes[kRiffTypeOffset], "RMID", 4) != 0)
        throw MidiFileError("not a MIDI file (a RIFF file, but not of type RMID)");
    riff.skip(kRiffHeaderBytes);
    while (!riff.atEnd())
    {
        const bool data = riff.startsWith("data");
        riff.skip(4);
        const std::size_t lengthOffset = riff.offset();
        const std::uint32_t length = riff.littleEndian(4);
        if (length > riff.remaining())
            riff.failAt(lengthOffset, "truncated: " + chunkPastTheEnd(length, riff.remaining()));
        if (data)
        {
            repairs.make(riff.offset(), "a RIFF RMID file, not a Standard MIDI File",
                         "read the Standard MIDI File in its data chunk");
            return {riff.offset(), riff.offset() + length};
        }
        const std::size_t padByte = length % 2; // RIFF chunks of odd size are padded
        riff.skip(std::min(std::size_t{length} + padByte, riff.remaining()));
    }
    riff.fail("no data chunk, which holds the Standard MIDI File");
}

struct Header
{
    int format;
    std::size_t trackCount;
    int ticksPerQuarter;
};

Header readHeader(ByteCursor& file)
{
    const std::size_t begin = file.offset();
    if (!file.startsWith("MThd"))
        throw MidiFileError("not a MIDI file (it does not start with an MThd header)");
    file.skip(4);
    const std::uint32_t length = file.bigEndian(4);
    if (length < kMinHeaderLength)
        file.failAt(begin + kHeaderLengthField, "the MThd header is " + std::to_string(length) +
                                                    " bytes long, shorter than the 6 it needs");
    if (length > file.remaining())
        file.fail("truncated: the file ends inside its MThd header");
    const int format = static_cast<int>(file.bigEndian(2));
    const std::size_t trackCount = file.bigEndian(2);
    const auto division = static_cast<std::uint16_t>(file.bigEndian(2));
    file.skip(length - kMinHeaderLength); // later versions of the format may add fields

    if (format == 2)
        file.failAt(begin + kFormatField,
                    "MIDI file format 2 (independent sequences) is not supported");
    if (format > 2)
        file.failAt(begin + kFormatField, "unknown MIDI file format " + std::to_string(format));
    if (trackCount == 0)
        file.failAt(begin + kTrackCountField, "the header declares no tracks");
    if (format == 0 && trackCount != 1)
        file.failAt(begin + kTrackCountField,
                    "a format 0 file holds one track, this header declares " +
                        std::to_string(trackCount));
    if ((division & kSmpteDivisionBit) != 0)
        file.failAt(begin + kDivisionField,
                    "time in SMPTE frames (a negative division) is not supported");
    if (division == 0)
        file.failAt(begin + kDivisionField, "the header's division is 0 ticks per quarter note");
    return Header{format, trackCount, division};
}

struct TrackChunk
{
    std::size_t number; // from 1
    bool last;          // the last track the header declares
    std::size_t lengthOffset;
    std::uint32_t length; // as declared, which may pass the end of the file
    ByteRegion region;    // what the file holds of it
};

// The last track read on to the end of the file, past its chunk's end: kept when its events
// plainly continue there, up to End of Track and zero padding or, for a chunk that ended inside
// an event, up to the end of the file.
std::optional<TrackRead> readOnToTheEnd(const std::vector<unsigned char>& bytes,
                                        const TrackChunk& chunk, const TrackRead& inChunk,
                                        std::size_t fileEnd, const std::string& name)
{
    try
    {
        TrackRead longer = readTrack(bytes, {chunk.region.begin, fileEnd}, name);
        if (longer.ending == TrackEnding::EndOfTrack && onlyZeros(bytes, longer.end, fileEnd))
            return longer;
        if (inChunk.ending == TrackEnding::CutMidEvent && longer.ending == TrackEnding::EventsEnd)
            return longer;
    }
    catch (const MidiFileError&) // not events: the chunk's length stands
    {
    }
    return std::nullopt;
}

MidiTrack readTrackChunk(const std::vector<unsigned char>& bytes, TrackChunk chunk,
                         std::size_t fileEnd, Repairs& repairs)
{
    const std::string name = "track " + std::to_string(chunk.number);
    TrackRead read = readTrack(bytes, chunk.region, name);
    if (chunk.last && chunk.region.end - chunk.region.begin < chunk.length)
    {
        if (read.ending == TrackEnding::CutMidEvent)
            throw MidiFileError(
                atByte("truncated: " + chunkPastTheEnd(chunk.length, fileEnd - chunk.region.begin),
                       chunk.lengthOffset));
        repairs.make(chunk.lengthOffset,
                     name + ": " + chunkPastTheEnd(chunk.length, fileEnd - chunk.region.begin),
                     "read to the end of the file");
    }
    else if (chunk.last && read.ending != TrackEnding::EndOfTrack &&
             !onlyZeros(bytes, chunk.region.end, fileEnd))
    {
        if (std::optional<TrackRead> longer = readOnToTheEnd(bytes, chunk, read, fileEnd, name))
        {
            repairs.make(chunk.lengthOffset,
                         name + ": its chunk declares " + std::to_string(chunk.length) +
                             " bytes, its events take " +
                             std::to_string(longer->end - chunk.region.begin),
                         "read them all");
            read = std::move(*longer);
            chunk.region.end = fileEnd;
        }
    }

    if (read.ending == TrackEnding::CutMidEvent)
        throw MidiFileError(read.cut);
    if (read.ending == TrackEnding::EventsEnd)
    {
        const std::string damage = name + ": the track ends without an End of Track event";
        if (!chunk.last)
            throw MidiFileError(atByte(damage, read.end));
        repairs.make(read.end, damage, "ended after its last event");
        const std::int64_t lastTick = read.track.events.empty() ? 0 : read.track.events.back().tick;
        read.track.events.push_back(MidiFileEvent{lastTick, {kMetaStatus, kMetaEndOfTrack}});
    }
    if (read.end < chunk.region.end)
    {
        if (!onlyZeros(bytes, read.end, chunk.region.end))
            throw MidiFileError(atByte(name + ": data after the End of Track event", read.end));
        repairs.make(read.end,
                     name + ": " + std::to_string(chunk.region.end - read.end) +
                         " bytes of zero padding after the track's events",
                     "skipped");
    }
    return std::move(read.track);
}

MidiFile parseStandardMidiFile(const std::vector<unsigned char>& bytes, ByteRegion smf,
                               Repairs& repairs)
{
    ByteCursor file(bytes, smf.begin, smf.end, "",
                    "truncated: the file ends inside its MThd header");
    const Header header = readHeader(file);
    MidiFile result{header.format, header.ticksPerQuarter, {}, {}};
    while (result.tracks.size() < header.trackCount)
    {
        if (file.remaining() < kChunkHeaderBytes)
            file.fail("truncated: the file ends after " + std::to_string(result.tracks.size()) +
                      " of the " + std::to_string(header.trackCount) +
                      " tracks its header declares");
        const bool isTrack = file.startsWith("MTrk");
        file.skip(4);
        const std::size_t lengthOffset = file.offset();
        const std::uint32_t length = file.bigEndian(4);
        const bool last = isTrack && result.tracks.size() + 1 == header.trackCount;
        if (length > file.remaining() && !last)
            file.failAt(lengthOffset, "truncated: " + chunkPastTheEnd(length, file.remaining()));
        const std::size_t begin = file.offset();
        file.skip(std::min(std::size_t{length}, file.remaining()));
        // A chunk type this reader does not know is skipped, as the format says.
        if (isTrack)
            result.tracks.push_back(readTrackChunk(
                bytes,
                TrackChunk{
                    result.tracks.size() + 1, last, lengthOffset, length, {begin, file.offset()}},
                smf.end, repairs));
    }
    return result;
}

std::vector<unsigned char> readAll(std::FILE* file)
{
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    std::size_t count = 0;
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
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file)
        throw MidiFileError(std::string("cannot open: ") + std::strerror(errno));
    return readAll(file.get());
}
} // namespace

MidiFile parseMidiFile(const std::vector<unsigned char>& bytes, DamagePolicy policy)
{
    Repairs repairs(policy);
    const ByteRegion smf = standardMidiFileIn(bytes, repairs);
    MidiFile file = parseStandardMidiFile(bytes, smf, repairs);
    file.repairs = std::move(repairs.made);
    return file;
}

MidiFile readMidiFile(const std::string& path, DamagePolicy policy)
{
    return parseMidiFile(readWholeFile(path), policy);
}
