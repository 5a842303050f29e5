// A VstEvents list built by the host, holding its own event records.
#pragma once

#include "abi/VstInterface.h"

#include <deque>
#include <vector>

class EventList
{
public:
    EventList() = default;
    // A copy would point into the original's records; moving keeps every record in place.
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;
    EventList(EventList&&) = default;
    EventList& operator=(EventList&&) = default;

    void addMidi(VstInt32 deltaFrames, unsigned char status, unsigned char data1 = 0,
                 unsigned char data2 = 0);
    // A system-exclusive dump, F0 ... F7 included.
    void addSysex(VstInt32 deltaFrames, const std::vector<char>& dump);
    // A message given as its bytes: a system-exclusive event for a dump that starts with F0,
    // otherwise a MIDI event of the first three bytes (0 for any missing).
    void addBytes(VstInt32 deltaFrames, const std::vector<unsigned char>& bytes);
    // Any record as it stands, of any type.
    void addRaw(const VstEvent& event);
    void clear();

    int size() const { return static_cast<int>(order.size()); }
    bool empty() const { return order.empty(); }

    // The list as a plug-in receives it; valid until the list changes.
    VstEvents* events();

private:
    // Deques keep every record where it is while more are added.
    std::deque<VstMidiEvent> midiEvents;
    std::deque<VstMidiSysexEvent> sysexEvents;
    std::deque<std::vector<char>> sysexDumps;
    std::deque<VstEvent> rawEvents;
    std::vector<VstEvent*> order;
    // The VstEvents header is followed by its pointers; pointer-sized slots hold both, since
    // the header is exactly two pointers wide.
    std::vector<void*> block;
};
