// How recording test doubles write down the calls they receive: "onController7(3,100)". Expected
// calls are then plain strings in a table, and a mismatch prints as a readable list.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <type_traits>

// An argument written in hex, as packed MIDI words read best: Hex{0x643C0390} -> "0x643C0390".
struct Hex
{
    std::uint32_t value;
};

inline std::ostream& operator<<(std::ostream& out, Hex hex)
{
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hex.value));
    return out << text;
}

// Integers are written in decimal, 8-bit ones as numbers rather than characters.
template <typename Argument> void writeArgument(std::ostream& out, const Argument& argument)
{
    if constexpr (std::is_integral_v<Argument>)
        out << static_cast<long long>(argument);
    else
        out << argument;
}

template <typename... Arguments>
std::string callText(const char* name, const Arguments&... arguments)
{
    std::ostringstream text;
    text << name << '(';
    [[maybe_unused]] const char* separator = "";
    ((text << separator, writeArgument(text, arguments), separator = ","), ...);
    text << ')';
    return text.str();
}
