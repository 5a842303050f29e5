// What the instrument's unit tests share: a host that says nothing, host event lists written as
// data, a block played as a host plays it, and a Quelbor whose voices a test may inspect.
#pragma once

#include "host/EventList.h"
#include "synth/Quelbor.h"
#include "tests/support/SentinelBuffers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// The host callback of instruments built in a test: every request answers 0.
inline VstIntPtr answerNothing(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

// One event of a host list: a MIDI event, or a short system-exclusive dump.
struct HostEvent
{
    VstInt32 deltaFrames;
    uint8 status;
    uint8 data1;
    uint8 data2;
    bool sysex;
};

inline HostEvent midi(VstInt32 deltaFrames, uint8 status, uint8 data1, uint8 data2)
{
    return {deltaFrames, status, data1, data2, false};
}

inline HostEvent noteOn(VstInt32 deltaFrames, uint8 note)
{
    return midi(deltaFrames, kMidiNoteOn, note, 100);
}

inline HostEvent noteOff(VstInt32 deltaFrames, uint8 note)
{
    return midi(deltaFrames, kMidiNoteOff, note, 0);
}

inline HostEvent sysex(VstInt32 deltaFrames)
{
    return {deltaFrames, 0, 0, 0, true};
}

// The argument of one processEvents call: a list, or the null pointer some hosts pass.
using Delivery = std::optional<std::vector<HostEvent>>;

inline Delivery hostList(std::vector<HostEvent> events)
{
    return events;
}

constexpr std::nullopt_t kNullList = std::nullopt;

// Hands `delivery` to the instrument as a host does; returns what processEvents answered.
inline VstInt32 deliver(Quelbor& instrument, const Delivery& delivery)
{
    if (!delivery)
        return instrument.processEvents(nullptr);
    EventList list;
    for (const HostEvent& event : *delivery)
    {
        if (event.sysex)
            list.addSysex(event.deltaFrames, {'\xF0', '\x7D', '\x01', '\xF7'});
        else
            list.addMidi(event.deltaFrames, event.status, event.data1, event.data2);
    }
    return instrument.processEvents(list.events());
}

// One block as a host plays it: the events (when there are any), then the render. Returns the
// first output; the second must carry the same samples.
inline std::vector<float> playBlock(Quelbor& instrument, const std::vector<HostEvent>& events,
                                    int frames)
{
    if (!events.empty())
    {
        EXPECT_EQ(deliver(instrument, events), 1);
    }
    SentinelBuffers buffers(frames);
    instrument.processReplacing(buffers.inputs(), buffers.outputs(), frames);
    EXPECT_EQ(buffers.output(SentinelBuffers::kOut0), buffers.output(SentinelBuffers::kOut1));
    return buffers.output(SentinelBuffers::kOut0);
}

// A Quelbor whose voice bank a test reads and, to stand in for a long session, may set.
class InspectableQuelbor : public Quelbor
{
public:
    InspectableQuelbor() : Quelbor(answerNothing) {}
    using Quelbor::voices;
};
