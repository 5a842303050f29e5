// A host's VstEvents list copied into guarded memory: its pointers end against a guard page,
// so a plug-in that reads one entry past numEvents faults.
#pragma once

#include "abi/VstInterface.h"
#include "tests/support/GuardedBuffer.h"

class GuardedEvents
{
public:
    // Copies the header and max(numEvents, 0) pointers; the events stay where they are.
    explicit GuardedEvents(const VstEvents& source);

    VstEvents* events() const { return reinterpret_cast<VstEvents*>(slots.data()); }

private:
    // The header is exactly two pointers wide, so pointer-sized slots hold it and the list.
    GuardedBuffer<void*> slots;
};
