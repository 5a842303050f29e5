// What the instrument's unit tests share: a host that says nothing, host event lists or the null
// list handed over as a host does, a block played as a host plays it, and a Quelbor whose voices
// a test may inspect.
#pragma once

#include "synth/Quelbor.h"
#include "tests/support/HostEvents.h"
#include "tests/support/SentinelBuffers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// The host callback of instruments built in a test: every request answers 0.
inline VstIntPtr answerNothing(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

// The argument of one processEvents call: a list, or the null pointer some hosts pass.
using Delivery = std::optional<std::vector<TimedEvent>>;

inline Delivery hostList(std::vector<TimedEvent> events)
{
    return events;
}

constexpr std::nullopt_t kNullList = std::nullopt;

// Hands `delivery` to the instrument as a host does; returns what processEvents answered.
inline VstInt32 deliver(Quelbor& instrument, const Delivery& delivery)
{
    if (!delivery)
        return instrument.processEvents(nullptr);
    EventList list = eventList(*delivery);
    return instrument.processEvents(list.events());
}

// One block as a host plays it: the events (when there are any), then the render. Returns the
// first output; the second must carry the same samples.
inline std::vector<float> playBlock(Quelbor& instrument, const std::vector<TimedEvent>& events,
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
