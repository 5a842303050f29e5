// Counts the calls of every allocation and release function made between enter() and leave(),
// on any thread. Its executable must be linked with HeapCallCounter.cpp, which replaces those
// functions.
#pragma once

#include "tests/validator/GuardedProcessor.h"

class HeapCallCounter : public RealtimeObserver
{
public:
    void enter() override;
    void leave() override;

    // Every call counted since the program started.
    long calls() const;
};
