/*
 * Builds three-byte MIDI channel messages: each public function scales its level with
 * midiDataByte, then channelMessage checks channel and key and merges the channel into the status
 * byte.
 */
#include "bridge/NoteEvents.h"

namespace
{
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kPolyPressure = 0xA0;
constexpr int kChannels = 16;
constexpr int kKeys = 128;
constexpr double kDataSteps = 127.0;

MidiMessage channelMessage(std::uint8_t status, int channel, int key, std::uint8_t value)
{
    if (channel < 0 || channel >= kChannels || key < 0 || key >= kKeys)
        return {{0, 0, 0}, 0};
    // The status constants leave the low four bits 0, so OR adds the channel: 0x90 on channel 3
    // gives 0x93.
    return {{static_cast<std::uint8_t>(status | channel), static_cast<std::uint8_t>(key), value},
            3};
}
} // namespace

std::uint8_t midiDataByte(double unitValue)
{
    // Written so that NaN fails the first test.
    if (!(unitValue > 0.0))
        return 0;
    if (unitValue >= 1.0)
        return 127;
    // The cast truncates, so adding 0.5 first rounds to nearest: 0.5 gives 63.5 + 0.5 = 64.
    return static_cast<std::uint8_t>(unitValue * kDataSteps + 0.5);
}

MidiMessage noteOnMessage(int channel, int key, double velocity)
{
    if (!(velocity > 0.0))
        return noteOffMessage(channel, key, 0.0);
    const std::uint8_t byte = midiDataByte(velocity);
    return channelMessage(kNoteOn, channel, key, byte == 0 ? 1 : byte);
}

MidiMessage noteOffMessage(int channel, int key, double velocity)
{
    return channelMessage(kNoteOff, channel, key, midiDataByte(velocity));
}

MidiMessage polyPressureMessage(int channel, int key, double pressure)
{
    return channelMessage(kPolyPressure, channel, key, midiDataByte(pressure));
}
