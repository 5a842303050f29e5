#include "tools/render/MidiFileReader.h"
#include "MidiFileBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int kDivision = 480;

// A track that holds only `body` and a proper end.
Bytes fileWithTrack(const Bytes& body)
{
    return midiFile(0, kDivision, {TrackBytes().raw(body).endOfTrack()});
}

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
    ASSERT_EQ(events.size(), 7u);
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
    EXPECT_EQ(file.tracks[0].events[0].bytes, (Bytes{0xFF, 0x51, 0x06, 0x1A, 0x80}));
    EXPECT_EQ(file.tracks[1].events[0].tick, 10);
    EXPECT_EQ(file.tracks[2].events[0].tick, 20);
    EXPECT_EQ(file.tracks[2].events[1].tick, 50);
    EXPECT_EQ(file.tracks[2].events[1].bytes, (Bytes{0xF0, 0x7E, 0x01, 0xF7}));
}

TEST(MidiFileReader, SkipsUnknownChunksAndReadsNothingAfterTheDeclaredTracks)
{
    const Bytes alien{'X', 'y', 'z', 'w', 0, 0, 0, 2, 0xAB, 0xCD};
    const Bytes trailingJunk{'j', 'u', 'n', 'k'};
    const TrackBytes track = TrackBytes().event(0, {0x90, 60, 100}).endOfTrack();
    const MidiFile file = parseMidiFile(
        concatenated({headerChunk(0, 1, kDivision), alien, track.chunk(), trailingJunk}));
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(file.tracks[0].events.size(), 2u);
}

TEST(MidiFileReader, AcceptsALongerHeaderFromALaterVersionOfTheFormat)
{
    Bytes header = headerChunk(0, 1, kDivision);
    header[7] = 8;
    header.insert(header.end(), {0x12, 0x34});
    const MidiFile file = parseMidiFile(
        concatenated({header, TrackBytes().event(0, {0x90, 60, 1}).endOfTrack().chunk()}));
    EXPECT_EQ(file.ticksPerQuarter, kDivision);
    EXPECT_THAT(file.tracks[0].events[0].bytes, ElementsAre(0x90, 60, 1));
}

struct DamagedFile
{
    const char* what;
    Bytes bytes;
    const char* message;
};

void PrintTo(const DamagedFile& file, std::ostream* out)
{
    *out << file.what;
}

class MidiFileReaderRefuses : public ::testing::TestWithParam<DamagedFile>
{
};

TEST_P(MidiFileReaderRefuses, WithAMessageNamingTheProblem)
{
    try
    {
        parseMidiFile(GetParam().bytes);
        FAIL() << "accepted";
    }
    catch (const MidiFileError& error)
    {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
        EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
}

Bytes withHeaderField(std::size_t offset, unsigned char high, unsigned char low)
{
    Bytes bytes = fileWithTrack({});
    bytes[offset] = high;
    bytes[offset + 1] = low;
    return bytes;
}

Bytes withChunkLength(std::uint32_t length)
{
    Bytes bytes = fileWithTrack({0x00, 0x90, 60, 100});
    const Bytes field = bigEndian(length, 4);
    std::copy(field.begin(), field.end(), bytes.begin() + 18);
    return bytes;
}

const Bytes kGoodFile = fileWithTrack({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});

INSTANTIATE_TEST_SUITE_P(
    DamagedFiles, MidiFileReaderRefuses,
    ::testing::Values(
        DamagedFile{"empty", {}, "not a MIDI file"},
        DamagedFile{
            "text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a MIDI file"},
        DamagedFile{"cut in the header", cutAfter(kGoodFile, 11), "ends inside its MThd header"},
        DamagedFile{"header too short", withHeaderField(6, 0, 4), "4 bytes long"},
        DamagedFile{"format 2", withHeaderField(8, 0, 2), "format 2"},
        DamagedFile{"format 7", withHeaderField(8, 0, 7), "unknown MIDI file format 7"},
        DamagedFile{"no tracks", withHeaderField(10, 0, 0), "declares no tracks"},
        DamagedFile{"format 0, two tracks", withHeaderField(10, 0, 2),
                    "format 0 file holds one track"},
        DamagedFile{"SMPTE division", withHeaderField(12, 0xE7, 0x28), "SMPTE"},
        DamagedFile{"division 0", withHeaderField(12, 0, 0), "division is 0"},
        DamagedFile{"chunk longer than the file", withChunkLength(100), "where only"},
        DamagedFile{"chunk cut off", cutAfter(kGoodFile, kGoodFile.size() - 3), "where only"},
        DamagedFile{"chunk header cut off", cutAfter(kGoodFile, 18),
                    "ends after 0 of the 1 tracks"},
        DamagedFile{"chunk shorter than its events", withChunkLength(3),
                    "ends in the middle of an event"},
        DamagedFile{"track ends mid-event", fileWithRawTrack({0x00, 0x90, 60, 100, 0x00, 0x90, 60}),
                    "track 1: the track ends in the middle of an event"},
        DamagedFile{"track ends after a delta time", fileWithRawTrack({0x00, 0x90, 60, 100, 0x00}),
                    "ends in the middle of an event"},
        DamagedFile{"running status before any status", fileWithTrack({0x00, 60, 100}),
                    "a data byte where a status byte is needed"},
        DamagedFile{"running status after a meta event",
                    fileWithTrack({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 62, 100}),
                    "a data byte where a status byte is needed"},
        DamagedFile{"status byte inside data", fileWithTrack({0x00, 0x90, 60, 0x90}),
                    "status byte 0x90 inside"},
        DamagedFile{"system common status", fileWithTrack({0x00, 0xF2, 0x00, 0x00}),
                    "status byte 0xF2 is not allowed"},
        DamagedFile{"delta time of five bytes",
                    fileWithTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 0}),
                    "longer than four bytes"},
        DamagedFile{"Set Tempo of two bytes", fileWithTrack({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}),
                    "a Set Tempo event holds 3 bytes, this one 2"},
        DamagedFile{"End of Track with data", fileWithRawTrack({0x00, 0xFF, 0x2F, 0x01, 0x00}),
                    "End of Track event holds 0 bytes"},
        DamagedFile{"meta event longer than its track",
                    fileWithRawTrack({0x00, 0xFF, 0x01, 0x7F, 'a'}),
                    "ends in the middle of an event"},
        DamagedFile{"sysex longer than its track", fileWithRawTrack({0x00, 0xF0, 0x7F, 0x7E}),
                    "ends in the middle of an event"},
        DamagedFile{"no End of Track", fileWithRawTrack({0x00, 0x90, 60, 100}),
                    "without an End of Track"},
        DamagedFile{"events after End of Track",
                    fileWithRawTrack({0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 60, 100}),
                    "data after the End of Track"}),
    [](const ::testing::TestParamInfo<DamagedFile>& info)
    {
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

TEST(MidiFileReader, NamesTheTrackAndTheByteWhereItStopped)
{
    const Bytes bytes = midiFile(
        1, kDivision, {TrackBytes().endOfTrack(), TrackBytes().event(0, {0x90, 60, 0xB0})});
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
    EXPECT_THROW(readMidiFile("no such folder/no such file.mid"), MidiFileError);
    EXPECT_THROW(readMidiFile("."), MidiFileError);
}
} // namespace
