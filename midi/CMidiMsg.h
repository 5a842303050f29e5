// CMidiMsg: the MIDI side of an instrument. It queues the messages of one host event list with
// their frame offsets and decodes each into one call of an overridable handler.
//
// Every operation is virtual and every call between them is a virtual call, so a derived class
// customises any step, the queue included, by overriding it. All handlers are empty here.
//
// Threading: one thread fills and drains an object, in the host's processing calls. Nothing
// here allocates, locks, throws or calls the system.
#pragma once

#include "base/IntTypes.h"
#include "midi/MidiControllers.h"
#include "midi/PackedMidiMsg.h"

struct VstMidiEvent; // abi/VstInterface.h; only CMidiMsg.cpp reads its fields

class CMidiMsg
{
public:
    // 255, not 256: the limit is part of the instrument's behaviour (the 256th MIDI event of a
    // list, and every one after it, is dropped), not a buffer size to round up.
    static constexpr int32 kQueueCapacity = 255;

    CMidiMsg();

    // --- The queue. It serves one fill-then-drain cycle per clear(): every push comes after
    // the clear() and before the first pop(). push() writes at entries[count], so a push after
    // a pop would overwrite a waiting entry or hand out a stale one.

    // Empties the queue and zeroes every entry.
    virtual void clear();
    // Stores one message; 1 when stored, 0 when the queue is full and nothing changed.
    virtual int32 push(int32 deltaFrames, PackedMidiMsg message);
    // Packs the host's status and data bytes and pushes them; returns what push() returned.
    // The event's other fields are not read: callers pass MIDI events only.
    virtual int32 pushVstMidiEvent(const VstMidiEvent* event);
    // Takes the entry at the read position. On an empty queue it returns the entry there all
    // the same:
    // - the zero entry after the last one pushed (after three pushes and three pops, entry 3,
    //   which clear() zeroed);
    // - once a full queue is drained, its last entry again, since the read position stops at
    //   kQueueCapacity - 1.
    // The count never goes below 0.
    virtual MidiMsgEntry pop();
    // Messages not yet taken.
    virtual int32 getCount();
    // The frame offset of the entry at the read position, without taking it.
    virtual int32 peekDeltaFrames();

    // --- Decoding. Every handler below is reached only through these.

    // pop() and dispatchMessage() of what it returned.
    virtual void dispatchNext();
    // Calls the one handler that belongs to the message; `deltaFrames` is not used, timing is
    // the caller's. Types below 0x80 are not status bytes and call nothing.
    virtual void dispatchMessage(int32 deltaFrames, PackedMidiMsg message);

    // --- Handlers: channel 0-15, data bytes as received (they may be 0x80 or more).
    virtual void onNoteOn(uint8 channel, uint8 note, uint8 velocity);
    // Also receives a note-on with velocity 0, with velocity 0.
    virtual void onNoteOff(uint8 channel, uint8 note, uint8 velocity);
    virtual void onProgramChange(uint8 channel, uint8 program);
    virtual void onPolyPressure(uint8 channel, uint8 note, uint8 pressure);
    virtual void onChannelPressure(uint8 channel, uint8 pressure);
    // ((data2 << 7) | data1) - 8192 modulo 2^16, so 0 at centre. Read as a signed 16-bit number
    // it runs from -8192 to +8191 for 7-bit data bytes; bytes of 0x80 or more reach +24575.
    virtual void onPitchBend(uint8 channel, uint16 value);
    // Receives every system message with its full status byte 0xF0-0xFF and routes the
    // assigned ones to the handlers below.
    virtual void onSystemMessage(uint8 status, uint8 data1, uint8 data2);
    // Receives every control change and routes controllers 0-127 to onController<N>.
    virtual void onControlChange(uint8 channel, uint8 controller, uint8 value);
    virtual void onMtcQuarterFrame(uint8 data);
    // In MIDI beats (sixteenth notes): (data2 << 7) | data1.
    virtual void onSongPosition(uint16 position);
    virtual void onSongSelect(uint8 song);
    virtual void onTuneRequest();
    virtual void onTimingClock();
    virtual void onStart();
    virtual void onContinue();
    virtual void onStop();
    virtual void onActiveSensing();
    virtual void onSystemReset();

#define QUELBOR_DECLARE_CONTROLLER(N) virtual void onController##N(uint8 channel, uint8 value);
    QUELBOR_FOR_EACH_CONTROLLER(QUELBOR_DECLARE_CONTROLLER)
#undef QUELBOR_DECLARE_CONTROLLER

protected:
    // Not virtual: an instrument is deleted through its plug-in base, never through this one.
    ~CMidiMsg() = default;

private:
    int32 readIndex; // next entry to take, 0 ... kQueueCapacity - 1
    int32 count;     // entries not yet taken, and where push() writes
    MidiMsgEntry entries[kQueueCapacity];
};
