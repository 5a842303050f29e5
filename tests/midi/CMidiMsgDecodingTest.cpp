// Decoding: each packed message word goes to the handlers the MIDI layer promises, in order.
#include "tests/midi/RecordingMidiMsg.h"
#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct DecodingCase
{
    const char* name;
    uint32 word; // data2 << 24 | data1 << 16 | channel << 8 | type
    std::vector<std::string> calls;
};

void PrintTo(const DecodingCase& row, std::ostream* out)
{
    *out << row.name;
}

// Recorded calls below the decoder, for `word` handed straight to the base's dispatchMessage.
std::vector<std::string> callsFor(uint32 word)
{
    RecordingMidiMsg recorder;
    // The offset is the caller's business: any value must decode the same.
    recorder.CMidiMsg::dispatchMessage(-123, PackedMidiMsg::fromWord(word));
    return recorder.calls;
}

const DecodingCase kDecodingCases[] = {
    // Channel messages.
    {"NoteOn", 0x643C0390, {"onNoteOn(3,60,100)"}},
    {"NoteOnWithVelocity0IsNoteOff", 0x003C0390, {"onNoteOff(3,60,0)"}},
    {"NoteOnWithVelocity0x80IsANoteOn", 0x803C0090, {"onNoteOn(0,60,128)"}},
    {"NoteOffPassesItsReleaseVelocity", 0x403C0580, {"onNoteOff(5,60,64)"}},
    {"PolyPressure", 0x2A3C02A0, {"onPolyPressure(2,60,42)"}},
    {"ProgramChangeIgnoresData2", 0x7F0509C0, {"onProgramChange(9,5)"}},
    {"ChannelPressureIgnoresData2", 0x7F400FD0, {"onChannelPressure(15,64)"}},
    {"PitchBendCentreIs0", 0x400000E0, {"onPitchBend(0,0)"}},
    {"PitchBendLowestIs0xE000", 0x000000E0, {"onPitchBend(0,57344)"}},
    {"PitchBendHighestIs0x1FFF", 0x7F7F01E0, {"onPitchBend(1,8191)"}},
    {"PitchBendJustBelowCentreIs0xFFFF", 0x3F7F01E0, {"onPitchBend(1,65535)"}},
    // (0x01 << 7) | 0x80 is 0x80, and 0x80 - 8192 is 0xE080: the bytes are or-ed. Adding them
    // would give 0xE100.
    {"PitchBendOrsUnmaskedDataBytes", 0x018000E0, {"onPitchBend(0,57472)"}},
    {"PitchBendOfTwo0xFFBytes", 0xFFFF00E0, {"onPitchBend(0,24575)"}},

    // Control changes: every number reaches onControlChange, 0-127 go on to their own handler.
    {"Controller0", 0x400000B0, {"onControlChange(0,0,64)", "onController0(0,64)"}},
    {"Controller7", 0x640703B0, {"onControlChange(3,7,100)", "onController7(3,100)"}},
    {"Controller120", 0x007809B0, {"onControlChange(9,120,0)", "onController120(9,0)"}},
    {"Controller127", 0x7F7F0FB0, {"onControlChange(15,127,127)", "onController127(15,127)"}},
    {"Controller128GoesNoFurther", 0x648003B0, {"onControlChange(3,128,100)"}},
    {"Controller255GoesNoFurther", 0x64FF03B0, {"onControlChange(3,255,100)"}},

    // System messages: the status is rebuilt from the type and the channel's low nibble.
    {"SysexStartGoesNoFurther", 0x000000F0, {"onSystemMessage(240,0,0)"}},
    {"MtcQuarterFrame", 0x003501F0, {"onSystemMessage(241,53,0)", "onMtcQuarterFrame(53)"}},
    {"SongPositionLowest", 0x000002F0, {"onSystemMessage(242,0,0)", "onSongPosition(0)"}},
    {"SongPositionData2IsTheHighPart",
     0x010002F0,
     {"onSystemMessage(242,0,1)", "onSongPosition(128)"}},
    {"SongPositionHighest", 0x7F7F02F0, {"onSystemMessage(242,127,127)", "onSongPosition(16383)"}},
    // (0x01 << 7) | 0x80 is 128: the bytes are or-ed. Adding them would give 256.
    {"SongPositionOrsUnmaskedDataBytes",
     0x018002F0,
     {"onSystemMessage(242,128,1)", "onSongPosition(128)"}},
    {"SongPositionOfTwo0xFFBytes",
     0xFFFF02F0,
     {"onSystemMessage(242,255,255)", "onSongPosition(32767)"}},
    {"SongSelect", 0x000503F0, {"onSystemMessage(243,5,0)", "onSongSelect(5)"}},
    {"Undefined0xF4GoesNoFurther", 0x000004F0, {"onSystemMessage(244,0,0)"}},
    {"Undefined0xF5GoesNoFurther", 0x000005F0, {"onSystemMessage(245,0,0)"}},
    {"TuneRequest", 0x000006F0, {"onSystemMessage(246,0,0)", "onTuneRequest()"}},
    {"SysexEndGoesNoFurther", 0x000007F0, {"onSystemMessage(247,0,0)"}},
    {"TimingClock", 0x000008F0, {"onSystemMessage(248,0,0)", "onTimingClock()"}},
    {"Undefined0xF9GoesNoFurther", 0x000009F0, {"onSystemMessage(249,0,0)"}},
    {"Start", 0x00000AF0, {"onSystemMessage(250,0,0)", "onStart()"}},
    {"Continue", 0x00000BF0, {"onSystemMessage(251,0,0)", "onContinue()"}},
    {"Stop", 0x00000CF0, {"onSystemMessage(252,0,0)", "onStop()"}},
    {"Undefined0xFDGoesNoFurther", 0x00000DF0, {"onSystemMessage(253,0,0)"}},
    {"ActiveSensing", 0x00000EF0, {"onSystemMessage(254,0,0)", "onActiveSensing()"}},
    {"SystemReset", 0x00000FF0, {"onSystemMessage(255,0,0)", "onSystemReset()"}},
    {"SystemMessagePassesItsDataBytes",
     0x341208F0,
     {"onSystemMessage(248,18,52)", "onTimingClock()"}},
    {"SystemStatusUsesOnlyTheChannelsLowNibble",
     0x000038F0,
     {"onSystemMessage(248,0,0)", "onTimingClock()"}},
    {"SystemStatusFromChannel0xF2",
     0x7F7FF2F0,
     {"onSystemMessage(242,127,127)", "onSongPosition(16383)"}},

    // Type bits below 0x80 are data, not a status: nothing is called.
    {"Type0x00CallsNothing", 0x643C0300, {}},
    {"Type0x10CallsNothing", 0x643C0310, {}},
    {"Type0x20CallsNothing", 0x643C0320, {}},
    {"Type0x30CallsNothing", 0x643C0330, {}},
    {"Type0x40CallsNothing", 0x643C0340, {}},
    {"Type0x50CallsNothing", 0x643C0350, {}},
    {"Type0x60CallsNothing", 0x643C0360, {}},
    {"Type0x70CallsNothing", 0x643C0370, {}},
    {"Type0x7FCallsNothing", 0x643C037F, {}},

    // The decoder masks the type's low bits itself.
    {"TypeLowBitsIgnoredForNoteOn", 0x643C029F, {"onNoteOn(2,60,100)"}},
    {"TypeLowBitsIgnoredForNoteOff", 0x403C0281, {"onNoteOff(2,60,64)"}},
    {"TypeLowBitsIgnoredForSystem", 0x00000AF8, {"onSystemMessage(250,0,0)", "onStart()"}},

    // Nothing else is masked: channel and data bytes arrive as packed.
    {"ChannelByteAbove15PassedOn", 0x643C1390, {"onNoteOn(19,60,100)"}},
    {"NoteOnDataBytesUnmasked", 0xFF800090, {"onNoteOn(0,128,255)"}},
    {"NoteOffDataBytesUnmasked", 0x80FF0080, {"onNoteOff(0,255,128)"}},
    {"PolyPressureDataBytesUnmasked", 0x908100A0, {"onPolyPressure(0,129,144)"}},
    {"ProgramChangeDataByteUnmasked", 0x00FF00C0, {"onProgramChange(0,255)"}},
    {"ChannelPressureDataByteUnmasked", 0x00FE00D0, {"onChannelPressure(0,254)"}},
    {"ControllerValueUnmasked", 0xFF0700B0, {"onControlChange(0,7,255)", "onController7(0,255)"}},
    {"MtcDataByteUnmasked", 0x00FF01F0, {"onSystemMessage(241,255,0)", "onMtcQuarterFrame(255)"}},
    {"SongSelectDataByteUnmasked", 0x00FF03F0, {"onSystemMessage(243,255,0)", "onSongSelect(255)"}},
};

class DecodingTable : public testing::TestWithParam<DecodingCase>
{
};

TEST_P(DecodingTable, CallsTheHandlersOfTheMessage)
{
    EXPECT_EQ(callsFor(GetParam().word), GetParam().calls) << "word " << Hex{GetParam().word};
}

INSTANTIATE_TEST_SUITE_P(Messages, DecodingTable, testing::ValuesIn(kDecodingCases), RowName());

// The controller table is generated from one list; a row out of place would send a number to
// its neighbour's handler.
TEST(Decoding, EveryControllerNumberReachesItsOwnHandlerOnly)
{
    for (int controller = 0; controller <= 255; ++controller)
    {
        const uint32 word = 0x55000BB0 | (static_cast<uint32>(controller) << 16);
        std::vector<std::string> expected = {callText("onControlChange", 11, controller, 0x55)};
        if (controller <= 127)
        {
            const std::string handler = "onController" + std::to_string(controller);
            expected.push_back(callText(handler.c_str(), 11, 0x55));
        }
        EXPECT_EQ(callsFor(word), expected) << "controller " << controller;
    }
}

// A derived class may call the second-level dispatchers with anything; the base routes only
// the statuses assigned to a handler.
TEST(Decoding, SystemDispatcherIgnoresStatusesBelow0xF0)
{
    for (int status = 0; status < 0xF0; ++status)
    {
        RecordingMidiMsg recorder;
        recorder.CMidiMsg::onSystemMessage(static_cast<uint8>(status), 0x12, 0x34);
        EXPECT_TRUE(recorder.calls.empty()) << "status " << status;
    }
}
} // namespace
