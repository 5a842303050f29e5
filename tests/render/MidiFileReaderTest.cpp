/*
 * Builds MIDI files byte by byte in memory, parses them, and checks the format, division, ticks
 * and event bytes that come out, or the message of the refusal. Sound files go through plain
 * tests. Damaged ones are rows of one table, each parsed under both damage policies and, where the
 * damage can be repaired, compared with an undamaged twin. The byte offsets in the expected
 * messages follow from the sizes of the shared constants, so a change to kNote, kNoteOffEvent or
 * kEndOfTrack shifts them.
 */
#include "tools/render/midifile/MidiFileReader.h"
#include "tests/support/MidiFileBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::ThrowsMessage;

// Must be above 0 and below 0x8000: the table below has a division of 0 and one with the top bit
// set, and both are refused.
constexpr int kDivision = 480;

// A track that holds only `body` and a proper end.
Bytes fileWithTrack(const Bytes& body)
{
    return midiFile(0, kDivision, {TrackBytes().raw(body).endOfTrack()});
}

// Adds no End of Track, so `body` is the whole chunk and a row can end it wherever it likes. The
// chunk's length field still matches the body.
Bytes fileWithRawTrack(const Bytes& body)
{
    return midiFile(0, kDivision, {TrackBytes().raw(body)});
}

Bytes concatenated(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// Running status lets an event leave out a status byte equal to the previous one. The reader must
// put it back, so that each event can be understood without its neighbours.
TEST(MidiFileReader, WritesRunningStatusOutAndAddsUpDeltaTimes)
{
    const MidiFile file = parseMidiFile(midiFile(0, kDivision,
                                                 {TrackBytes()
                                                      .event(0, {0x90, 60, 100})
                                                      .event(240, {64, 100}) // running status
                                                      .event(240, {0x80, 60, 0})
                                                      .event(0, {64, 0})
                                                      .event(10, {0xC3, 5})
                                                      .event(0, {6}) // one data byte
                                                      .endOfTrack(20)}));
    EXPECT_EQ(file.format, 0);
    EXPECT_EQ(file.ticksPerQuarter, kDivision);
    ASSERT_EQ(file.tracks.size(), 1u);
    const std::vector<MidiFileEvent>& events = file.tracks[0].events;
    // Stops the test here on a mismatch, because the loop below indexes the seven expected entries
    // by the number of events read.
    ASSERT_EQ(events.size(), 7u);
    // Ticks are running sums of the deltas: 0, 240, 240 + 240 = 480, 480 + 0, then 490, 490 and
    // 490 + 20 = 510. The End of Track event is kept as the seventh, as its type without the
    // length byte, so its tick still tells where the track ends.
    const std::pair<std::int64_t, Bytes> expected[] = {
        {0, {0x90, 60, 100}}, {240, {0x90, 64, 100}}, {480, {0x80, 60, 0}}, {480, {0x80, 64, 0}},
        {490, {0xC3, 5}},     {490, {0xC3, 6}},       {510, {0xFF, 0x2F}},
    };
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].tick, expected[i].first) << "event " << i;
        EXPECT_EQ(events[i].bytes, expected[i].second) << "event " << i;
    }
}

// Ticks do not carry over from one track to the next: the first track ends at 96, yet the second
// one's note is at 10, its own delta.
TEST(MidiFileReader, ReadsTheTracksOfFormat1EachFromTickZero)
{
    const MidiFile file =
        parseMidiFile(midiFile(1, 96,
                               {TrackBytes().tempo(0, 400000).endOfTrack(96),
                                TrackBytes().event(10, {0x90, 69, 1}).endOfTrack(5),
                                TrackBytes()
                                    .event(20, {0x91, 70, 2})
                                    .event(30, {0xF0, 3, 0x7E, 0x01, 0xF7})
                                    .endOfTrack()}));
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.ticksPerQuarter, 96);
    ASSERT_EQ(file.tracks.size(), 3u);
    // 400000 microseconds is 0x061A80. The length byte 3 that the file has after 0x51 is not part
    // of the event's bytes.
    EXPECT_EQ(file.tracks[0].events[0].bytes, (Bytes{0xFF, 0x51, 0x06, 0x1A, 0x80}));
    EXPECT_EQ(file.tracks[1].events[0].tick, 10);
    EXPECT_EQ(file.tracks[2].events[0].tick, 20);
    // The second event's delta is 30, counted from the note at 20.
    EXPECT_EQ(file.tracks[2].events[1].tick, 50);
    // The sysex length byte 3 is dropped as well; the three bytes it counted, closing 0xF7
    // included, follow 0xF0 directly.
    EXPECT_EQ(file.tracks[2].events[1].bytes, (Bytes{0xF0, 0x7E, 0x01, 0xF7}));
}

TEST(MidiFileReader, SkipsUnknownChunksAndReadsNothingAfterTheDeclaredTracks)
{
    // Four letters, a length of 2 and two bytes of data: the reader has to step over 10 bytes to
    // find the track.
    const Bytes alien{'X', 'y', 'z', 'w', 0, 0, 0, 2, 0xAB, 0xCD};
    // Shorter than the 8 bytes of a chunk header, so a reader that looked for another chunk after
    // the one declared track would run out of file here.
    const Bytes trailingJunk{'j', 'u', 'n', 'k'};
    const TrackBytes track = TrackBytes().event(0, {0x90, 60, 100}).endOfTrack();
    const MidiFile file = parseMidiFile(
        concatenated({headerChunk(0, 1, kDivision), alien, track.chunk(), trailingJunk}));
    ASSERT_EQ(file.tracks.size(), 1u);
    // The note-on and the End of Track.
    EXPECT_EQ(file.tracks[0].events.size(), 2u);
}

TEST(MidiFileReader, AcceptsALongerHeaderFromALaterVersionOfTheFormat)
{
    Bytes header = headerChunk(0, 1, kDivision);
    // Low byte of the header's length field, 6 raised to 8 to cover the two bytes added next. The
    // track then starts at byte 16 instead of 14, found only by going by the declared length.
    header[7] = 8;
    header.insert(header.end(), {0x12, 0x34});
    const MidiFile file = parseMidiFile(
        concatenated({header, TrackBytes().event(0, {0x90, 60, 1}).endOfTrack().chunk()}));
    EXPECT_EQ(file.ticksPerQuarter, kDivision);
    EXPECT_THAT(file.tracks[0].events[0].bytes, ElementsAre(0x90, 60, 1));
}

// A file the reader refuses, or repairs: then it reads as `playsAs`, the same file undamaged,
// and refuses it under DamagePolicy::Refuse. `message` is the refusal, or the damage reported.
struct DamagedFile
{
    // Describes the row in failure output and also becomes the test's name once all but letters
    // and digits are removed.
    const char* what;
    Bytes bytes;
    // Matched as a substring, so a row may leave out the start or the end of the full text.
    const char* message;
    // Empty when the file must be refused under both policies.
    std::optional<Bytes> playsAs;
};

DamagedFile refused(const char* what, const Bytes& bytes, const char* message)
{
    return DamagedFile{what, bytes, message, std::nullopt};
}

// `playsAs` has to parse under DamagePolicy::Refuse and without any repairs, or the row fails
// whatever the reader makes of `bytes`.
DamagedFile repaired(const char* what, const Bytes& bytes, const char* message,
                     const Bytes& playsAs)
{
    return DamagedFile{what, bytes, message, playsAs};
}

// GoogleTest finds this through the argument's namespace and prints the row by its description
// instead of dumping its bytes.
void PrintTo(const DamagedFile& file, std::ostream* out)
{
    *out << file.what;
}

// Each track's events, as ticks and bytes.
std::vector<std::vector<std::pair<std::int64_t, Bytes>>> eventsOf(const MidiFile& file)
{
    // Pairs and vectors bring their own ==, so two files can be compared in one expectation.
    std::vector<std::vector<std::pair<std::int64_t, Bytes>>> tracks;
    for (const MidiTrack& track : file.tracks)
    {
        tracks.emplace_back();
        for (const MidiFileEvent& event : track.events)
            tracks.back().emplace_back(event.tick, event.bytes);
    }
    return tracks;
}

class MidiFileReaderOnDamage : public ::testing::TestWithParam<DamagedFile>
{
};

// Any exception other than MidiFileError passes through the catch and fails the test by itself.
void expectRefused(const Bytes& bytes, DamagePolicy policy, const char* message)
{
    try
    {
        parseMidiFile(bytes, policy);
        ADD_FAILURE() << "accepted";
    }
    catch (const MidiFileError& error)
    {
        EXPECT_THAT(error.what(), HasSubstr(message));
        // The message has to fit on a single line.
        EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
}

TEST_P(MidiFileReaderOnDamage, RefusesOrRepairsWithAMessageNamingTheProblem)
{
    const DamagedFile& file = GetParam();
    // Every row is refused under this policy, the repairable ones with the same text that the
    // repair later reports.
    expectRefused(file.bytes, DamagePolicy::Refuse, file.message);
    if (!file.playsAs)
    {
        expectRefused(file.bytes, DamagePolicy::Repair, file.message);
        return;
    }
    const MidiFile repaired = parseMidiFile(file.bytes, DamagePolicy::Repair);
    // Parsed under Refuse so that the reference cannot itself depend on a repair.
    const MidiFile undamaged = parseMidiFile(*file.playsAs, DamagePolicy::Refuse);
    EXPECT_EQ(repaired.format, undamaged.format);
    EXPECT_EQ(repaired.ticksPerQuarter, undamaged.ticksPerQuarter);
    EXPECT_EQ(eventsOf(repaired), eventsOf(undamaged));
    EXPECT_THAT(repaired.repairs, Contains(HasSubstr(file.message)));
    // Each report gives the problem, its byte offset in brackets, and more text after a semicolon.
    // Each would pass on an empty list; the Contains above rules that out.
    EXPECT_THAT(repaired.repairs, Each(MatchesRegex(".* \\(byte [0-9]+\\); .*")));
    EXPECT_THAT(undamaged.repairs, IsEmpty());
}

// Overwrites a big-endian 16-bit field, with `offset` counted from the start of the file: 6 is the
// low half of the header length, 8 the format, 10 the number of tracks, 12 the division.
Bytes withHeaderField(std::size_t offset, unsigned char high, unsigned char low)
{
    Bytes bytes = fileWithTrack({});
    bytes[offset] = high;
    bytes[offset + 1] = low;
    return bytes;
}

// Each of these three begins with its delta time: 0 here, 0x60 = 96 ticks for the note-off, 0 for
// the End of Track.
const Bytes kNote{0x00, 0x90, 60, 100};
const Bytes kNoteOffEvent{0x60, 0x80, 60, 0};
const Bytes kEndOfTrack{0x00, 0xFF, 0x2F, 0x00};
// 34 bytes: a 14-byte header, 8 bytes of chunk header from byte 14, and 12 bytes of events from
// byte 22. Defined after the constants it is built from, since those are initialised in order of
// definition.
const Bytes kGoodFile = fileWithTrack(concatenated({kNote, kNoteOffEvent}));

// The good file with the first track's length field set to `length`.
Bytes withChunkLength(std::uint32_t length, Bytes bytes = kGoodFile)
{
    const Bytes field = bigEndian(length, 4);
    // Byte 18 is 14 bytes of header plus the four letters of the chunk's type. Only the field
    // changes; the events stay, so the length and the content disagree.
    std::copy(field.begin(), field.end(), bytes.begin() + 18);
    return bytes;
}

// Format 1, because a format 0 header that declares two tracks is refused.
Bytes twoTracks(const TrackBytes& first, const TrackBytes& second)
{
    return midiFile(1, kDivision, {first, second});
}

// Its chunk takes 16 bytes, 8 of header and 8 of events. In twoTracks the first one's events
// therefore start at byte 22, the second chunk at 30 and its events at 38.
const TrackBytes kTrackWithNote = TrackBytes().raw(kNote).endOfTrack();

// The array of five is four letters and the closing zero, which `type + 4` leaves out. A literal
// of another length does not compile.
Bytes riffChunk(const char (&type)[5], const Bytes& body)
{
    Bytes chunk(type, type + 4);
    // RIFF sizes are little-endian, unlike those of MIDI chunks: a body of 5 bytes gives 5, 0, 0,
    // 0.
    for (int shift = 0; shift < 32; shift += 8)
        chunk.push_back(static_cast<unsigned char>(body.size() >> shift));
    chunk.insert(chunk.end(), body.begin(), body.end());
    // Chunks are padded to an even length, and the size written above does not count the padding:
    // a 5-byte body makes a chunk of 8 + 5 + 1 = 14 bytes.
    if (body.size() % 2 != 0)
        chunk.push_back(0);
    return chunk;
}

// A RIFF file of `type` holding `chunks`.
Bytes riffFile(const char (&type)[5], const Bytes& chunks)
{
    // The form's type belongs to the RIFF chunk's body, so the outer size counts its four letters
    // too.
    Bytes form(type, type + 4);
    form.insert(form.end(), chunks.begin(), chunks.end());
    Bytes file = riffChunk("RIFF", form);
    return file;
}

// The odd-sized LIST chunk comes first, so the reader must skip it and its padding byte to reach
// the data. The MIDI file starts at 12 + 14 + 8 = 34, the offset its repair reports.
const Bytes kRmidFile = riffFile("RMID", concatenated({riffChunk("LIST", {'I', 'N', 'F', 'O', 'x'}),
                                                       riffChunk("data", kGoodFile)}));

// A wrong length is repaired only in the last chunk, and only if whole events lead to the end. Of
// kGoodFile's 12 event bytes, a cut leaving 8 ends after the note-off and is repaired; 9 leaves
// one zero more, taken as padding; 10 leaves 0x00 0xFF, the start of an event, and is refused. A
// length of 3 is repaired when the events run on to End of Track and the file stops there, but
// refused when other bytes follow.
INSTANTIATE_TEST_SUITE_P(
    DamagedFiles, MidiFileReaderOnDamage,
    ::testing::Values(
        // Refused: not a MIDI file, or what the header says cannot be played.
        refused("empty", {}, "not a MIDI file"),
        refused("text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a MIDI file"),
        refused("RIFF WAVE", riffFile("WAVE", {}), "not a MIDI file (a RIFF file, but not"),
        refused("RIFF RMID without data", riffFile("RMID", riffChunk("LIST", {1, 2})),
                "RIFF RMID file: no data chunk"),
        refused("cut in the header", cutAfter(kGoodFile, 11), "ends inside its MThd header"),
        refused("header too short", withHeaderField(6, 0, 4),
                "4 bytes long, shorter than "
                "the 6 it needs (byte 4)"),
        refused("format 2", withHeaderField(8, 0, 2),
                "format 2 (independent sequences) is "
                "not supported (byte 8)"),
        refused("format 7", withHeaderField(8, 0, 7), "unknown MIDI file format 7 (byte 8)"),
        refused("no tracks", withHeaderField(10, 0, 0), "declares no tracks (byte 10)"),
        refused("format 0, two tracks", withHeaderField(10, 0, 2),
                "format 0 file holds one track, this header declares 2 (byte 10)"),
        refused("SMPTE division", withHeaderField(12, 0xE7, 0x28),
                "SMPTE frames (a negative "
                "division) is not "
                "supported (byte 12)"),
        refused("division 0", withHeaderField(12, 0, 0),
                "division is 0 ticks per quarter "
                "note (byte 12)"),
        // Refused: damage that leaves the file's meaning in doubt.
        refused("too few tracks", cutAfter(twoTracks(kTrackWithNote, kTrackWithNote), 30),
                "ends after 1 of the 2 tracks"),
        refused("chunk header cut off", cutAfter(kGoodFile, 18), "ends after 0 of the 1 tracks"),
        refused("middle track cut off", cutAfter(twoTracks(kTrackWithNote, kTrackWithNote), 26),
                "truncated: a chunk declares 8 bytes where only 4 remain (byte 18)"),
        refused("middle track without End of Track",
                twoTracks(TrackBytes().raw(kNote), kTrackWithNote),
                "track 1: the track ends without an End of Track event (byte 26)"),
        refused("middle track's chunk too short",
                withChunkLength(6, twoTracks(kTrackWithNote, kTrackWithNote)),
                "track 1: the track ends in the middle of an event"),
        refused("last chunk cut inside an event", cutAfter(kGoodFile, kGoodFile.size() - 2),
                "truncated: a chunk declares 12 bytes where only 10 remain (byte 18)"),
        refused("last chunk too short, followed by no events",
                concatenated({withChunkLength(3), {'j', 'u', 'n', 'k'}}),
                "track 1: the track ends in the middle of an event"),
        refused("track ends mid-event", fileWithRawTrack({0x00, 0x90, 60, 100, 0x00, 0x90, 60}),
                "track 1: the track ends in the middle of an event"),
        refused("track ends after a delta time", fileWithRawTrack(concatenated({kNote, {0x60}})),
                "ends in the middle of an event"),
        refused("running status before any status", fileWithTrack({0x00, 60, 100}),
                "a data byte where a status byte is needed"),
        refused("running status after a meta event",
                fileWithTrack({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 62, 100}),
                "a data byte where a status byte is needed"),
        refused("running status after a sysex event",
                fileWithTrack({0x00, 0x90, 60, 100, 0x00, 0xF0, 0x01, 0xF7, 0x00, 62, 100}),
                "a data byte where a status byte is needed"),
        refused("status byte inside data", fileWithTrack({0x00, 0x90, 60, 0x90}),
                "status byte 0x90 inside"),
        refused("system common status", fileWithTrack({0x00, 0xF2, 0x00, 0x00}),
                "status byte 0xF2 is not allowed"),
        refused("delta time of five bytes", fileWithTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 0}),
                "longer than four bytes"),
        refused("Set Tempo of two bytes", fileWithTrack({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}),
                "a Set Tempo event holds 3 bytes, this one 2"),
        refused("End of Track with data", fileWithRawTrack({0x00, 0xFF, 0x2F, 0x01, 0x00}),
                "End of Track event holds 0 bytes"),
        refused("meta event longer than its track", fileWithRawTrack({0x00, 0xFF, 0x01, 0x7F, 'a'}),
                "ends in the middle of an event"),
        refused("sysex longer than its track", fileWithRawTrack({0x00, 0xF0, 0x7F, 0x7E}),
                "ends in the middle of an event"),
        refused("events after End of Track", fileWithRawTrack(concatenated({kEndOfTrack, kNote})),
                "data after the End of Track event (byte 26)"),
        // Repaired: the meaning is not in doubt.
        repaired("no End of Track", fileWithRawTrack(kNote),
                 "track 1: the track ends without an End of Track event (byte 26)",
                 fileWithTrack(kNote)),
        repaired("last of two tracks without End of Track",
                 twoTracks(kTrackWithNote, TrackBytes().raw(kNote)),
                 "track 2: the track ends without an End of Track event (byte 42)",
                 twoTracks(kTrackWithNote, kTrackWithNote)),
        repaired("last chunk without End of Track in its length", withChunkLength(8),
                 "track 1: its chunk declares 8 bytes, its events take 12 "
                 "(byte 18)",
                 kGoodFile),
        repaired("last chunk too short, ending inside an event", withChunkLength(3),
                 "track 1: its chunk declares 3 bytes, its events take 12", kGoodFile),
        repaired("last chunk too long", withChunkLength(100),
                 "track 1: a chunk declares 100 bytes where only 12 remain (byte 18)", kGoodFile),
        repaired("file cut after an event of the last track",
                 cutAfter(kGoodFile, kGoodFile.size() - kEndOfTrack.size()),
                 "track 1: a chunk declares 12 bytes where only 8 remain (byte 18)", kGoodFile),
        // The delta time of 0 left of the cut event reads as zero padding.
        repaired("file cut after a zero delta time in the last track",
                 cutAfter(kGoodFile, kGoodFile.size() - 3),
                 "track 1: a chunk declares 12 bytes where only 9 remain (byte 18)", kGoodFile),
        repaired("zero padding after End of Track",
                 fileWithRawTrack(concatenated({kNote, kEndOfTrack, {0, 0, 0}})),
                 "track 1: 3 bytes of zero padding after the track's events (byte 30)",
                 fileWithTrack(kNote)),
        repaired("zero padding in a middle track",
                 twoTracks(TrackBytes().raw(kNote).endOfTrack().raw({0, 0}), kTrackWithNote),
                 "track 1: 2 bytes of zero padding", twoTracks(kTrackWithNote, kTrackWithNote)),
        repaired("zero padding where End of Track should be",
                 fileWithRawTrack(concatenated({kNote, {0, 0, 0}})),
                 "track 1: the track ends without an End of Track event (byte 26)",
                 fileWithTrack(kNote)),
        repaired("RIFF RMID file", kRmidFile,
                 "a RIFF RMID file, not a Standard MIDI File "
                 "(byte 34)",
                 kGoodFile)),
    [](const ::testing::TestParamInfo<DamagedFile>& info)
    {
        // GoogleTest takes no spaces or punctuation in a test name, and names must differ within
        // the suite: "format 0, two tracks" becomes "format0twotracks", so two descriptions may
        // not differ in punctuation alone.
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

// Offsets are the file's, inside an RMID file too.
TEST(MidiFileReader, NamesTheTrackAndTheByteWhereItStoppedInsideAnRmidFile)
{
    // The first track takes bytes 14 to 25, and the second one's events start at 34: delta, 0x90,
    // 60, then the stray 0xB0 at 37.
    const Bytes bytes = midiFile(
        1, kDivision, {TrackBytes().endOfTrack(), TrackBytes().event(0, {0x90, 60, 0xB0})});
    // The RIFF header takes 12 bytes and the data chunk's header 8, so the stray byte moves from
    // 37 to 57.
    const Bytes rmid = riffFile("RMID", riffChunk("data", bytes));
    EXPECT_THAT([&] { parseMidiFile(rmid); },
                ThrowsMessage<MidiFileError>(
                    "track 2: status byte 0xB0 inside a message's data (byte 57)"));
}

TEST(MidiFileReader, NamesTheTrackAndTheByteWhereItStopped)
{
    const Bytes bytes = midiFile(
        1, kDivision, {TrackBytes().endOfTrack(), TrackBytes().event(0, {0x90, 60, 0xB0})});
    // The inner catch checks the exact text and throws the error on, so that EXPECT_THROW still
    // sees it. Without the outer check, a file that was accepted would pass unnoticed.
    EXPECT_THROW(
        {
            try
            {
                parseMidiFile(bytes);
            }
            catch (const MidiFileError& error)
            {
                EXPECT_STREQ(error.what(), "track 2: status byte 0xB0 inside a message's data "
                                           "(byte 37)");
                throw;
            }
        },
        MidiFileError);
}

TEST(MidiFileReader, ReportsAFileThatCannotBeRead)
{
    // One path that does not exist and one that exists but is a folder: both must end in the
    // reader's own error type.
    EXPECT_THROW(readMidiFile(namedInput("no such folder/no such file.mid")), MidiFileError);
    EXPECT_THROW(readMidiFile(namedInput(".")), MidiFileError);
}
} // namespace
