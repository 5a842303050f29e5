/*
 * Collects events of several kinds and lays them out as the one block a plug-in is given. Records
 * are stored by kind, while order holds a pointer to each in the sequence of the add calls.
 * Nothing is sorted by deltaFrames, so a caller who needs events in time order must add them that
 * way.
 */
#include "host/EventList.h"

#include <algorithm>

void EventList::addMidi(VstInt32 deltaFrames, unsigned char status, unsigned char data1,
                        unsigned char data2)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    midiEvents.push_back(event);
    order.push_back(reinterpret_cast<VstEvent*>(&midiEvents.back()));
}

void EventList::addSysex(VstInt32 deltaFrames, const std::vector<char>& dump)
{
    // The dump is copied first because the event must point at the kept copy, not at the caller's
    // vector.
    sysexDumps.push_back(dump);
    VstMidiSysexEvent event{};
    event.type = kVstSysExType;
    event.byteSize = sizeof(VstMidiSysexEvent);
    event.deltaFrames = deltaFrames;
    event.dumpBytes = static_cast<VstInt32>(dump.size());
    event.sysexDump = sysexDumps.back().data();
    sysexEvents.push_back(event);
    order.push_back(reinterpret_cast<VstEvent*>(&sysexEvents.back()));
}

void EventList::addBytes(VstInt32 deltaFrames, const std::vector<unsigned char>& bytes)
{
    if (!bytes.empty() && bytes[0] == 0xF0)
    {
        addSysex(deltaFrames, std::vector<char>(bytes.begin(), bytes.end()));
        return;
    }
    // The bytes C0 05 become status C0, data1 05 and data2 0; bytes after the third are dropped.
    const auto byteAt = [&bytes](std::size_t i) -> unsigned char
    { return i < bytes.size() ? bytes[i] : 0; };
    addMidi(deltaFrames, byteAt(0), byteAt(1), byteAt(2));
}

void EventList::addRaw(const VstEvent& event)
{
    rawEvents.push_back(event);
    order.push_back(&rawEvents.back());
}

// order is emptied with the records, or its pointers would dangle.
void EventList::clear()
{
    midiEvents.clear();
    sysexEvents.clear();
    sysexDumps.clear();
    rawEvents.clear();
    order.clear();
}

VstEvents* EventList::events()
{
    static_assert(offsetof(VstEvents, events) == 2 * sizeof(void*), "header of two pointers");
    // Three events take 2 + 3 = 5 slots: the header fills slots 0 and 1, zero but for numEvents,
    // and the pointers fill 2 to 4.
    block.assign(2 + order.size(), nullptr);
    auto* list = reinterpret_cast<VstEvents*>(block.data());
    list->numEvents = static_cast<VstInt32>(order.size());
    // std::copy, not memcpy: an empty list's data() may be null, which memcpy must never get.
    std::copy(order.begin(), order.end(), block.begin() + 2);
    return list;
}
