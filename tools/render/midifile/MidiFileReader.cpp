#include "tools/render/midifile/MidiFileReader.h"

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

struct Header
{
    int format;
    std::size_t trackCount;
    int ticksPerQuarter;
};

struct TrackChunk
{
    std::size_t number; // from 1
    bool last;          // the last track the header declares
    std::size_t lengthOffset;
    std::uint32_t length; // as declared, which may pass the end of the file
    ByteRegion region;    // what the file holds of it

    bool passesTheFile() const { return region.end - region.begin < length; }
    std::string name() const { return "track " + std::to_string(number); }
};

// Reads a file top to bottom: a RIFF RMID wrapper, the header, then each chunk in turn and each
// track's events once (MidiTrackReader.h). Where a track's events end is settled in one place,
// settleTrack, which makes every repair of a track; damage() makes each repair, or refuses it
// when the policy says so.
class FileReader
{
public:
    FileReader(const std::vector<unsigned char>& bytes, DamagePolicy policy)
        : bytes(bytes), policy(policy)
    {
    }

    MidiFile read()
    {
        const ByteRegion smf = standardMidiFile();
        fileEnd = smf.end;
        ByteCursor file(bytes, smf.begin, smf.end, "",
                        "truncated: the file ends inside its MThd header");
        const Header header = readHeader(file);
        MidiFile result{header.format, header.ticksPerQuarter, {}, {}};
        while (result.tracks.size() < header.trackCount)
            if (const std::optional<TrackChunk> chunk =
                    nextChunk(file, result.tracks.size(), header.trackCount))
                result.tracks.push_back(readTrackChunk(*chunk));
        result.repairs = std::move(repairs);
        return result;
    }

private:
    // Repaired and reported, or refused under DamagePolicy::Refuse.
    void damage(std::size_t offset, const std::string& what, const std::string& repair)
    {
        if (policy == DamagePolicy::Refuse)
            throw MidiFileError(atByte(what, offset));
        repairs.push_back(atByte(what, offset) + "; " + repair);
    }

    // All the bytes, or the data chunk of a RIFF RMID file.
    ByteRegion standardMidiFile()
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
                riff.failAt(lengthOffset,
                            "truncated: " + chunkPastTheEnd(length, riff.remaining()));
            if (data)
            {
                damage(riff.offset(), "a RIFF RMID file, not a Standard MIDI File",
                       "read the Standard MIDI File in its data chunk");
                return {riff.offset(), riff.offset() + length};
            }
            const std::size_t padByte = length % 2; // RIFF chunks of odd size are padded
            riff.skip(std::min(std::size_t{length} + padByte, riff.remaining()));
        }
        riff.fail("no data chunk, which holds the Standard MIDI File");
    }

    static Header readHeader(ByteCursor& file)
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
            file.failAt(begin + kDivisionField,
                        "the header's division is 0 ticks per quarter note");
        return Header{format, trackCount, division};
    }

    // The next chunk, passed over; a track chunk is returned, a chunk of a type this reader
    // does not know is skipped, as the format says. Only the last track's chunk may pass the
    // end of the file (see settleTrack).
    static std::optional<TrackChunk> nextChunk(ByteCursor& file, std::size_t tracksRead,
                                               std::size_t trackCount)
    {
        if (file.remaining() < kChunkHeaderBytes)
            file.fail("truncated: the file ends after " + std::to_string(tracksRead) + " of the " +
                      std::to_string(trackCount) + " tracks its header declares");
        const bool isTrack = file.startsWith("MTrk");
        file.skip(4);
        const std::size_t lengthOffset = file.offset();
        const std::uint32_t length = file.bigEndian(4);
        const bool last = isTrack && tracksRead + 1 == trackCount;
        if (length > file.remaining() && !last)
            file.failAt(lengthOffset, "truncated: " + chunkPastTheEnd(length, file.remaining()));
        const std::size_t begin = file.offset();
        file.skip(std::min(std::size_t{length}, file.remaining()));
        if (!isTrack)
            return std::nullopt;
        return TrackChunk{tracksRead + 1, last, lengthOffset, length, {begin, file.offset()}};
    }

    MidiTrack readTrackChunk(const TrackChunk& chunk)
    {
        // Only the last track's events may run on past its chunk.
        const std::size_t readableEnd = chunk.last ? fileEnd : chunk.region.end;
        return settleTrack(chunk, readTrack(bytes, chunk.region, readableEnd, chunk.name()));
    }

    // Where the track's events end, and every repair and refusal that follows from it.
    MidiTrack settleTrack(const TrackChunk& chunk, TrackRead read)
    {
        const std::string name = chunk.name();
        TrackEnd stop = read.inChunk;
        std::size_t regionEnd = chunk.region.end;
        const std::string declared = chunkPastTheEnd(chunk.length, fileEnd - chunk.region.begin);
        if (chunk.last && chunk.passesTheFile())
        {
            if (stop.ending == TrackEnding::CutMidEvent)
                throw MidiFileError(atByte("truncated: " + declared, chunk.lengthOffset));
            damage(chunk.lengthOffset, name + ": " + declared, "read to the end of the file");
        }
        else if (chunk.last && stop.ending != TrackEnding::EndOfTrack &&
                 !onlyZeros(bytes, regionEnd, fileEnd) && runOnPastTheChunk(read))
        {
            damage(chunk.lengthOffset,
                   name + ": its chunk declares " + std::to_string(chunk.length) +
                       " bytes, its events take " +
                       std::to_string(read.readOn.end - chunk.region.begin),
                   "read them all");
            stop = read.readOn;
            regionEnd = fileEnd;
        }

        if (stop.ending == TrackEnding::CutMidEvent)
            throw MidiFileError(stop.problem);
        MidiTrack track{{read.events.begin(),
                         read.events.begin() + static_cast<std::ptrdiff_t>(stop.eventCount)}};
        if (stop.ending == TrackEnding::EventsEnd)
        {
            const std::string missing = name + ": the track ends without an End of Track event";
            if (!chunk.last)
                throw MidiFileError(atByte(missing, stop.end));
            damage(stop.end, missing, "ended after its last event");
            const std::int64_t lastTick = track.events.empty() ? 0 : track.events.back().tick;
            track.events.push_back(MidiFileEvent{lastTick, {kMetaStatus, kMetaEndOfTrack}});
        }
        if (stop.end < regionEnd)
        {
            if (!onlyZeros(bytes, stop.end, regionEnd))
                throw MidiFileError(atByte(name + ": data after the End of Track event", stop.end));
            damage(stop.end,
                   name + ": " + std::to_string(regionEnd - stop.end) +
                       " bytes of zero padding after the track's events",
                   "skipped");
        }
        return track;
    }

    // The last track's events plainly continue past its chunk: up to End of Track and zero
    // padding or, for a chunk that ended inside an event, up to the end of the file. Else the
    // chunk's length stands.
    bool runOnPastTheChunk(const TrackRead& read) const
    {
        return (read.readOn.ending == TrackEnding::EndOfTrack &&
                onlyZeros(bytes, read.readOn.end, fileEnd)) ||
               (read.inChunk.ending == TrackEnding::CutMidEvent &&
                read.readOn.ending == TrackEnding::EventsEnd);
    }

    const std::vector<unsigned char>& bytes;
    DamagePolicy policy;
    std::size_t fileEnd = 0; // of the Standard MIDI File, inside an RMID file too
    std::vector<std::string> repairs;
};

// More than any MIDI file made to be played holds, however dense: the reading stops there,
// whatever the input (a device that never ends).
constexpr std::size_t kLargestFile = std::size_t{64} << 20;
constexpr const char* kLargestFileText = "64 MiB";

// The first four bytes of a Standard MIDI File or of a RIFF file, which may be one.
bool startsAsAMidiFile(const std::vector<unsigned char>& bytes)
{
    return bytes.size() >= 4 &&
           (std::memcmp(bytes.data(), "MThd", 4) == 0 || std::memcmp(bytes.data(), "RIFF", 4) == 0);
}

// All of the file, unless its first bytes show it is not a MIDI file: those bytes alone then,
// for the reader to refuse.
std::vector<unsigned char> readAll(std::FILE* file)
{
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        bytes.insert(bytes.end(), buffer, buffer + count);
        if (bytes.size() >= 4 && !startsAsAMidiFile(bytes))
            return bytes;
        if (bytes.size() > kLargestFile)
            throw MidiFileError(std::string("larger than ") + kLargestFileText +
                                ", more than a MIDI file holds; not read further");
    }
    if (std::ferror(file))
        throw MidiFileError(std::string("cannot read: ") + std::strerror(errno));
    return bytes;
}

std::vector<unsigned char> readWholeFile(const NamedFile& named)
{
    if (named.standardStream)
        return readAll(stdin);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(named.path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file)
        throw MidiFileError(std::string("cannot open: ") + std::strerror(errno));
    return readAll(file.get());
}
} // namespace

MidiFile parseMidiFile(const std::vector<unsigned char>& bytes, DamagePolicy policy)
{
    return FileReader(bytes, policy).read();
}

MidiFile readMidiFile(const NamedFile& file, DamagePolicy policy)
{
    return parseMidiFile(readWholeFile(file), policy);
}
