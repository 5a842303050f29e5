// A MIDI message as four bytes handled as one 32-bit unit, and a queued message.
#pragma once

#include "abi/MidiStatus.h"
#include "base/IntTypes.h"

#include <cstddef>

// The word's bytes, least significant first, are the fields in declaration order, so on a
// little-endian machine the record and its word are the same four bytes in memory.
struct PackedMidiMsg
{
    uint8 type;    // status & 0xF0: 0x80 ... 0xF0
    uint8 channel; // status & 0x0F: the channel, or the low nibble of a system status
    uint8 data1;   // as received, not masked to 7 bits
    uint8 data2;   // as received, not masked to 7 bits

    static constexpr PackedMidiMsg fromStatus(uint8 status, uint8 data1, uint8 data2)
    {
        return {static_cast<uint8>(status & kMidiTypeMask),
                static_cast<uint8>(status & kMidiChannelMask), data1, data2};
    }

    static constexpr PackedMidiMsg fromWord(uint32 word)
    {
        return {static_cast<uint8>(word), static_cast<uint8>(word >> 8),
                static_cast<uint8>(word >> 16), static_cast<uint8>(word >> 24)};
    }

    constexpr uint32 word() const
    {
        return uint32{type} | (uint32{channel} << 8) | (uint32{data1} << 16) |
               (uint32{data2} << 24);
    }
};

static_assert(sizeof(PackedMidiMsg) == 4, "a packed message is one 32-bit unit");
static_assert(offsetof(PackedMidiMsg, type) == 0 && offsetof(PackedMidiMsg, channel) == 1 &&
                  offsetof(PackedMidiMsg, data1) == 2 && offsetof(PackedMidiMsg, data2) == 3,
              "fields lie in the word's byte order");
static_assert(PackedMidiMsg::fromStatus(0x93, 0x3C, 0x64).word() == 0x643C0390,
              "status, data 1 and data 2 pack into bits 0-7, 8-15, 16-23 and 24-31");
static_assert(PackedMidiMsg::fromStatus(0x90, 0x80, 0xFF).word() == 0xFF800090,
              "a data byte of 0x80 or more fills only its own 8 bits");
static_assert(PackedMidiMsg::fromWord(0x643C0390).word() == 0x643C0390, "word round trip");

struct MidiMsgEntry
{
    int32 deltaFrames; // frame offset inside the block, as the host gave it
    PackedMidiMsg message;
};
