// Note events as MIDI: every format that describes notes by a velocity from 0 to 1 rounds it here.
#include "bridge/NoteEvents.h"
#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Runs a table of note events through three message builders and compares the MIDI bytes they
// give, then checks midiDataByte over its whole range. Each row picks a builder by its Kind,
// messageOf makes the call, and the parameterised test compares the size first and the bytes after
// it. An event whose channel or key MIDI cannot carry must give a message of size zero, which a
// row states with an empty byte list.
enum class Kind
{
    noteOn,
    noteOff,
    polyPressure,
};

struct NoteCase
{
    std::string name;
    Kind kind;
    // Counts from 0. The values 0 to 15 go into the low four bits of the status byte, so a note-on
    // for channel 3 starts with 0x93.
    int channel;
    int key;
    double value;
    std::vector<int> bytes; // empty: no message
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NoteCase.
void PrintTo(const NoteCase& row, std::ostream* out)
{
    *out << row.name;
}

MidiMessage messageOf(const NoteCase& row)
{
    switch (row.kind)
    {
    case Kind::noteOn:
        return noteOnMessage(row.channel, row.key, row.value);
    case Kind::noteOff:
        return noteOffMessage(row.channel, row.key, row.value);
    case Kind::polyPressure:
        return polyPressureMessage(row.channel, row.key, row.value);
    }
    return {};
}

// NaN compares false with every number, so a check such as value <= 0 would let it through; the
// rows want it treated as 0.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<NoteCase> noteCases()
{
    // The data byte is value * 127 rounded: 0.5 gives 63.5 and so 64, 0.25 gives 31.75 and so 32.
    // A note-on above zero is raised to at least 1, since 0.49 / 127 would round to 0 and velocity
    // 0 means note-off. Note-offs and pressure may round to 0.
    return {
        {"FullVelocity", Kind::noteOn, 0, 60, 1.0, {0x90, 60, 127}},
        {"HalfVelocityRoundsUp", Kind::noteOn, 3, 61, 0.5, {0x93, 61, 64}},
        {"ByteOver127IsThatByte", Kind::noteOn, 15, 127, 100.0 / 127.0, {0x9F, 127, 100}},
        {"TinyVelocityStillStartsANote", Kind::noteOn, 0, 60, 1e-9, {0x90, 60, 1}},
        {"JustUnderHalfAStepIsOne", Kind::noteOn, 0, 60, 0.49 / 127.0, {0x90, 60, 1}},
        {"AboveOneIs127", Kind::noteOn, 0, 60, 7.5, {0x90, 60, 127}},
        {"VelocityZeroIsANoteOff", Kind::noteOn, 2, 64, 0.0, {0x82, 64, 0}},
        {"NegativeVelocityIsANoteOff", Kind::noteOn, 2, 64, -0.25, {0x82, 64, 0}},
        {"NaNVelocityIsANoteOff", Kind::noteOn, 2, 64, kNaN, {0x82, 64, 0}},
        {"NoteOnOnChannel16OutOfRange", Kind::noteOn, 16, 60, 1.0, {}},
        {"NoteOnOnNegativeChannel", Kind::noteOn, -1, 60, 1.0, {}},
        {"NoteOnOfKey128", Kind::noteOn, 0, 128, 1.0, {}},
        {"NoteOnOfNegativeKey", Kind::noteOn, 0, -1, 1.0, {}},
        {"NoteOffKeepsItsVelocity", Kind::noteOff, 1, 70, 64.0 / 127.0, {0x81, 70, 64}},
        {"NoteOffOfVelocityZero", Kind::noteOff, 1, 70, 0.0, {0x81, 70, 0}},
        {"NoteOffRoundsToZero", Kind::noteOff, 1, 70, 0.4 / 127.0, {0x81, 70, 0}},
        {"NoteOffOfNaNVelocity", Kind::noteOff, 1, 70, kNaN, {0x81, 70, 0}},
        {"NoteOffOutOfRange", Kind::noteOff, 1, 200, 0.5, {}},
        {"PolyPressure", Kind::polyPressure, 9, 36, 0.25, {0xA9, 36, 32}},
        {"PolyPressureOfZero", Kind::polyPressure, 9, 36, 0.0, {0xA9, 36, 0}},
        {"PolyPressureOutOfRange", Kind::polyPressure, 17, 36, 0.25, {}},
    };
}

class NoteEvents : public testing::TestWithParam<NoteCase>
{
};

TEST_P(NoteEvents, GiveTheMidiMessage)
{
    const NoteCase& row = GetParam();
    const MidiMessage message = messageOf(row);
    // A fatal check, because the loop below indexes the message by the row's length.
    ASSERT_EQ(message.size, row.bytes.size());
    for (std::size_t i = 0; i < row.bytes.size(); ++i)
        EXPECT_EQ(message.bytes[i], row.bytes[i]) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, NoteEvents, testing::ValuesIn(noteCases()), RowName());

// Every data byte survives the way there and back: b/127 as a host's float, and back to b.
TEST(MidiDataByte, EveryByteComesBackFromItsFloat)
{
    // The float quotient can fall just short of the exact fraction, so truncating instead of
    // rounding could lose a step.
    for (int byte = 0; byte <= 127; ++byte)
        EXPECT_EQ(midiDataByte(static_cast<float>(byte) / 127.0f), byte);
}
} // namespace
