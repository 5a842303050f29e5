// What the VST3 factory tells hosts of the one class it makes. The class id is the one hosts keep
// in saved projects: it is chosen once, in vst3/CMakeLists.txt (QUELBOR_VST3_CLASS_ID), and must
// never change.
#pragma once

#include "abi/Vst3Interface.h"

namespace quelbor_vst3
{
// Four 32-bit words from the 32 hex digits of `hex`, laid out as the platform stores ids (or as
// the other platforms do, for a test of the order).
constexpr vst3::Uid uidFromHex(const char* hex, bool comOrder = vst3::kComCompatible)
{
    vst3::uint32 words[4] = {0, 0, 0, 0};
    for (int digit = 0; digit < 32; ++digit)
    {
        const char c = hex[digit];
        const vst3::uint32 value = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        words[digit / 8] = words[digit / 8] << 4 | value;
    }
    return vst3::makeUid(words[0], words[1], words[2], words[3], comOrder);
}

static_assert(sizeof(QUELBOR_VST3_CLASS_ID) == 33, "a class id is 32 hex digits");
constexpr vst3::Uid kClassId = uidFromHex(QUELBOR_VST3_CLASS_ID);
constexpr const char* kClassName = "Quelbor";
constexpr const char* kVendor = "The Quelbor developers";
constexpr const char* kSubCategories = "Instrument|Synth";
constexpr const char* kVersion = QUELBOR_VERSION;
// The version of the interface these declarations follow, which hosts read as the SDK's.
constexpr const char* kInterfaceVersion = "VST 3.7.14";
} // namespace quelbor_vst3
