// The events a host sends, written as data. A TimedEvent is what renderOffline plays; for one
// block handed over as a host list, its frame is the event's offset in that block, which may
// lie outside the block as a careless host's offsets do.
#pragma once

#include "host/EventList.h"
#include "host/OfflineRender.h"

#include <cstdint>
#include <vector>

// Any channel or system message of up to three bytes, data bytes above 127 included.
inline TimedEvent midi(std::int64_t frame, unsigned char status, unsigned char data1 = 0,
                       unsigned char data2 = 0)
{
    return {frame, {status, data1, data2}};
}

// On the first channel, at velocity 100.
inline TimedEvent noteOn(std::int64_t frame, int note)
{
    return midi(frame, 0x90, static_cast<unsigned char>(note), 100);
}

// On the first channel, at the release velocity of a keyboard that has none, 64.
inline TimedEvent noteOff(std::int64_t frame, int note)
{
    return midi(frame, 0x80, static_cast<unsigned char>(note), 64);
}

// A short system-exclusive dump with the non-commercial maker id, F0 ... F7.
inline TimedEvent sysex(std::int64_t frame)
{
    return {frame, {0xF0, 0x7D, 0x01, 0xF7}};
}

// Adds `event` to a host list at its frame as offset: a dump from F0 as a system-exclusive
// event, anything else as a MIDI event.
inline void addEvent(EventList& list, const TimedEvent& event)
{
    list.addBytes(static_cast<VstInt32>(event.frame), event.bytes);
}

// One block's host list holding `events` in their order.
inline EventList eventList(const std::vector<TimedEvent>& events)
{
    EventList list;
    for (const TimedEvent& event : events)
        addEvent(list, event);
    return list;
}
