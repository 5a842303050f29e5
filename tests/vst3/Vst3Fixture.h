// What the VST3 tests share: the built bundle loaded by our VST3 host, and the ids they expect.
#pragma once

#include "host/Vst3Host.h"
#include "vst3/QuelborClass.h"

// Releases an interface the test was handed and returns the count release gave.
inline vst3::uint32 releaseHeld(void* object)
{
    return static_cast<vst3::FUnknown*>(object)->release();
}
