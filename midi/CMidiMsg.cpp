#include "midi/CMidiMsg.h"

#include "abi/VstInterface.h"

namespace
{
using ControllerHandler = void (CMidiMsg::*)(uint8 channel, uint8 value);

// Calling through a pointer to a virtual member is a virtual call, so overrides take effect.
constexpr ControllerHandler kControllerHandlers[] = {
#define QUELBOR_CONTROLLER_ROW(N) &CMidiMsg::onController##N,
    QUELBOR_FOR_EACH_CONTROLLER(QUELBOR_CONTROLLER_ROW)
#undef QUELBOR_CONTROLLER_ROW
};
// onControlChange() indexes the table directly by controller number after checking only the upper
// limit, so 0-127 needs exactly 128 rows.
static_assert(sizeof(kControllerHandlers) / sizeof(kControllerHandlers[0]) ==
                  kMidiHighestController + 1,
              "one handler per controller number");

// Bytes 0x00, 0x40 give 8192 - 8192 = 0; bytes 0x00, 0x00 give -8192, which the cast wraps to
// 0xE000.
uint16 pitchBendValue(uint8 lsb, uint8 msb)
{
    return static_cast<uint16>(((msb << 7) | lsb) - kPitchBendCentre);
}

// Bytes 0x10, 0x02 give (2 << 7) | 16 = 272.
uint16 songPositionValue(uint8 lsb, uint8 msb)
{
    return static_cast<uint16>((msb << 7) | lsb);
}
} // namespace

CMidiMsg::CMidiMsg()
{
    CMidiMsg::clear(); // no override exists yet while the base is being built
}

// A zeroed entry has type 0, which dispatchMessage() ignores, so dispatching one calls no handler.
void CMidiMsg::clear()
{
    readIndex = 0;
    count = 0;
    for (MidiMsgEntry& entry : entries)
        entry = MidiMsgEntry{};
}

int32 CMidiMsg::push(int32 deltaFrames, PackedMidiMsg message)
{
    // Tested before the write, since entries[255] would lie past the array.
    if (count >= kQueueCapacity)
        return 0;
    entries[count] = MidiMsgEntry{deltaFrames, message};
    ++count;
    return 1;
}

int32 CMidiMsg::pushVstMidiEvent(const VstMidiEvent* event)
{
    // The cast keeps a status such as 0x90 at 144 where plain char is signed and would read it as
    // -112.
    const auto byte = [event](int i) { return static_cast<uint8>(event->midiData[i]); };
    return push(event->deltaFrames, PackedMidiMsg::fromStatus(byte(0), byte(1), byte(2)));
}

MidiMsgEntry CMidiMsg::pop()
{
    const MidiMsgEntry taken = entries[readIndex];
    // The two limits are independent: a pop on an empty queue leaves the count at 0 but still
    // moves the read position on, until it reaches 254.
    if (count > 0)
        --count;
    if (readIndex < kQueueCapacity - 1)
        ++readIndex;
    return taken;
}

int32 CMidiMsg::getCount()
{
    return count;
}

// Only meaningful while getCount() is above 0; on an empty queue it is the offset of whatever
// entry lies there.
int32 CMidiMsg::peekDeltaFrames()
{
    return entries[readIndex].deltaFrames;
}

void CMidiMsg::dispatchNext()
{
    // The message leaves the queue before its handler runs, so a handler that asks getCount() does
    // not find itself counted.
    const MidiMsgEntry entry = pop();
    dispatchMessage(entry.deltaFrames, entry.message);
}

void CMidiMsg::dispatchMessage(int32, PackedMidiMsg message)
{
    const uint8 channel = message.channel;
    const uint8 data1 = message.data1;
    const uint8 data2 = message.data2;
    // push() stores any record, not only those fromStatus() made, so the type is masked again
    // here and a system status keeps only the low nibble of the channel byte.
    switch (message.type & kMidiTypeMask)
    {
    case kMidiNoteOff:
        onNoteOff(channel, data1, data2);
        break;
    case kMidiNoteOn:
        // MIDI senders may end a note with a note-on of velocity 0, so onNoteOn() never gets that
        // velocity from here.
        if (data2 == 0)
            onNoteOff(channel, data1, 0);
        else
            onNoteOn(channel, data1, data2);
        break;
    case kMidiPolyPressure:
        onPolyPressure(channel, data1, data2);
        break;
    case kMidiControlChange:
        onControlChange(channel, data1, data2);
        break;
    case kMidiProgramChange:
        onProgramChange(channel, data1);
        break;
    case kMidiChannelPressure:
        onChannelPressure(channel, data1);
        break;
    case kMidiPitchBend:
        onPitchBend(channel, pitchBendValue(data1, data2));
        break;
    case kMidiSystem:
        // Rebuilds the status byte that packing split: type 0xF0 with channel 8 becomes 0xF8, the
        // timing clock.
        onSystemMessage(static_cast<uint8>(kMidiSystem | (channel & kMidiChannelMask)), data1,
                        data2);
        break;
    default: // 0x00-0x70: a data byte, not a status
        break;
    }
}

void CMidiMsg::onSystemMessage(uint8 status, uint8 data1, uint8 data2)
{
    switch (status)
    {
    case kMidiMtcQuarterFrame:
        onMtcQuarterFrame(data1);
        break;
    case kMidiSongPosition:
        onSongPosition(songPositionValue(data1, data2));
        break;
    case kMidiSongSelect:
        onSongSelect(data1);
        break;
    case kMidiTuneRequest:
        onTuneRequest();
        break;
    case kMidiTimingClock:
        onTimingClock();
        break;
    case kMidiStart:
        onStart();
        break;
    case kMidiContinue:
        onContinue();
        break;
    case kMidiStop:
        onStop();
        break;
    case kMidiActiveSensing:
        onActiveSensing();
        break;
    case kMidiSystemReset:
        onSystemReset();
        break;
    default: // sysex start and end, the undefined 0xF4, 0xF5, 0xF9, 0xFD
        break;
    }
}

void CMidiMsg::onControlChange(uint8 channel, uint8 controller, uint8 value)
{
    // Data bytes arrive unmasked, so a controller of 0x80 or more is possible and would index past
    // the table.
    if (controller > kMidiHighestController)
        return;
    (this->*kControllerHandlers[controller])(channel, value);
}

// Empty bodies rather than pure virtuals, so a derived instrument overrides just the messages it
// acts on.
void CMidiMsg::onNoteOn(uint8, uint8, uint8) {}
void CMidiMsg::onNoteOff(uint8, uint8, uint8) {}
void CMidiMsg::onProgramChange(uint8, uint8) {}
void CMidiMsg::onPolyPressure(uint8, uint8, uint8) {}
void CMidiMsg::onChannelPressure(uint8, uint8) {}
void CMidiMsg::onPitchBend(uint8, uint16) {}
void CMidiMsg::onMtcQuarterFrame(uint8) {}
void CMidiMsg::onSongPosition(uint16) {}
void CMidiMsg::onSongSelect(uint8) {}
void CMidiMsg::onTuneRequest() {}
void CMidiMsg::onTimingClock() {}
void CMidiMsg::onStart() {}
void CMidiMsg::onContinue() {}
void CMidiMsg::onStop() {}
void CMidiMsg::onActiveSensing() {}
void CMidiMsg::onSystemReset() {}

// The same list drives the declarations, these bodies and the dispatch table, which keeps the
// three in step.
#define QUELBOR_DEFINE_CONTROLLER(N)                                                               \
    void CMidiMsg::onController##N(uint8, uint8) {}
QUELBOR_FOR_EACH_CONTROLLER(QUELBOR_DEFINE_CONTROLLER)
#undef QUELBOR_DEFINE_CONTROLLER
