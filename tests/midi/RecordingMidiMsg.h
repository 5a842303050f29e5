// A CMidiMsg that writes down every call of its 154 virtual operations, in order, and then does
// what the base does. Because each operation is overridden, the record shows every virtual call
// the base makes between its own operations: a call the base made directly would be missing.
#pragma once

#include "abi/VstInterface.h"
#include "midi/CMidiMsg.h"
#include "tests/support/CallText.h"

#include <string>
#include <vector>

// Turns the traffic through a CMidiMsg into a list of text lines that a test can compare with the
// calls it expects. Queue operations and dispatchers add their line first and then run the base
// code, so a nested call lands after its caller: dispatchNext, pop, dispatchMessage, onNoteOn. The
// handlers end the chain and only add a line. A test that wants an operation left out of the
// record calls the base version by its qualified name, as in queue.CMidiMsg::push.
class RecordingMidiMsg : public CMidiMsg
{
public:
    // Grows for the life of the object; clear() empties the queue but not this record, and adds a
    // line of its own.
    std::vector<std::string> calls;

    // --- The queue and the dispatchers: recorded, then left to the base.
    void clear() override
    {
        calls.push_back(callText("clear"));
        // The qualified name is needed: a plain clear() would be a virtual call back into this
        // override and recurse without end.
        CMidiMsg::clear();
    }
    int32 push(int32 deltaFrames, PackedMidiMsg message) override
    {
        calls.push_back(callText("push", deltaFrames, Hex{message.word()}));
        return CMidiMsg::push(deltaFrames, message);
    }
    int32 pushVstMidiEvent(const VstMidiEvent* event) override
    {
        // Reads the event before the base sees it, so event must not be null. Only the offset is
        // noted here; the packed bytes show in the push line that follows.
        calls.push_back(callText("pushVstMidiEvent", event->deltaFrames));
        return CMidiMsg::pushVstMidiEvent(event);
    }
    MidiMsgEntry pop() override
    {
        calls.push_back(callText("pop"));
        return CMidiMsg::pop();
    }
    int32 getCount() override
    {
        // Queries are recorded too, so asking for the count before comparing calls adds a line to
        // the record.
        calls.push_back(callText("getCount"));
        return CMidiMsg::getCount();
    }
    int32 peekDeltaFrames() override
    {
        calls.push_back(callText("peekDeltaFrames"));
        return CMidiMsg::peekDeltaFrames();
    }
    void dispatchNext() override
    {
        calls.push_back(callText("dispatchNext"));
        CMidiMsg::dispatchNext();
    }
    void dispatchMessage(int32 deltaFrames, PackedMidiMsg message) override
    {
        calls.push_back(callText("dispatchMessage", deltaFrames, Hex{message.word()}));
        CMidiMsg::dispatchMessage(deltaFrames, message);
    }
    void onSystemMessage(uint8 status, uint8 data1, uint8 data2) override
    {
        calls.push_back(callText("onSystemMessage", status, data1, data2));
        CMidiMsg::onSystemMessage(status, data1, data2);
    }
    void onControlChange(uint8 channel, uint8 controller, uint8 value) override
    {
        calls.push_back(callText("onControlChange", channel, controller, value));
        // The base passes controllers 0-127 on from here, so without this call the onController
        // line would be missing after onControlChange.
        CMidiMsg::onControlChange(channel, controller, value);
    }

    // --- The handlers, empty in the base: recorded only.
    void onNoteOn(uint8 channel, uint8 note, uint8 velocity) override
    {
        calls.push_back(callText("onNoteOn", channel, note, velocity));
    }
    void onNoteOff(uint8 channel, uint8 note, uint8 velocity) override
    {
        calls.push_back(callText("onNoteOff", channel, note, velocity));
    }
    void onProgramChange(uint8 channel, uint8 program) override
    {
        calls.push_back(callText("onProgramChange", channel, program));
    }
    void onPolyPressure(uint8 channel, uint8 note, uint8 pressure) override
    {
        calls.push_back(callText("onPolyPressure", channel, note, pressure));
    }
    void onChannelPressure(uint8 channel, uint8 pressure) override
    {
        calls.push_back(callText("onChannelPressure", channel, pressure));
    }
    void onPitchBend(uint8 channel, uint16 value) override
    {
        // The value is unsigned, so bends below the centre show as large numbers: the lowest,
        // -8192, is recorded as 57344.
        calls.push_back(callText("onPitchBend", channel, value));
    }
    void onMtcQuarterFrame(uint8 data) override
    {
        calls.push_back(callText("onMtcQuarterFrame", data));
    }
    void onSongPosition(uint16 position) override
    {
        calls.push_back(callText("onSongPosition", position));
    }
    void onSongSelect(uint8 song) override { calls.push_back(callText("onSongSelect", song)); }
    void onTuneRequest() override { calls.push_back(callText("onTuneRequest")); }
    void onTimingClock() override { calls.push_back(callText("onTimingClock")); }
    void onStart() override { calls.push_back(callText("onStart")); }
    void onContinue() override { calls.push_back(callText("onContinue")); }
    void onStop() override { calls.push_back(callText("onStop")); }
    void onActiveSensing() override { calls.push_back(callText("onActiveSensing")); }
    void onSystemReset() override { calls.push_back(callText("onSystemReset")); }

// N must be a plain decimal number, since it is both pasted into the method name and turned into
// text: 7 gives onController7 and the string "onController7".
#define QUELBOR_RECORD_CONTROLLER(N)                                                               \
    void onController##N(uint8 channel, uint8 value) override                                      \
    {                                                                                              \
        calls.push_back(callText("onController" #N, channel, value));                              \
    }
    // Because each generated method says override, a number without a matching virtual in the base
    // fails to compile.
    QUELBOR_FOR_EACH_CONTROLLER(QUELBOR_RECORD_CONTROLLER)
#undef QUELBOR_RECORD_CONTROLLER
};
