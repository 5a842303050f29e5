// What the VST3 tests share: the built bundle loaded by our VST3 host, and the ids they expect.
#pragma once

#include "host/Vst3Host.h"
#include "tests/support/TestHostName.h"
#include "vst3/QuelborClass.h"

#include <string>

// Releases an interface the test was handed and returns the count release gave.
inline vst3::uint32 releaseHeld(void* object)
{
    return static_cast<vst3::FUnknown*>(object)->release();
}

// A UTF-16 text of ASCII characters, as the plug-in writes its names, in 8-bit characters.
inline std::string utf8Of(const vst3::char16* text)
{
    std::string narrow;
    for (; *text != 0; ++text)
        narrow += static_cast<char>(*text);
    return narrow;
}
