/*
 * Turns outside text, numbers and counts into strings that fit a one-line message.
 */
#include "tools/render/system/Messages.h"

#include <algorithm>
#include <cstdio>

std::string shownInOneLine(const std::string& text)
{
    std::string shown;
    for (const char character : text)
    {
        // Without the cast, a signed char of 0x80 or above would be negative and be escaped; as it
        // is, UTF-8 bytes pass unchanged.
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 0x20 && byte != 0x7F)
            shown += character;
        else if (byte == '\n')
            shown += "\\n";
        else if (byte == '\t')
            shown += "\\t";
        else if (byte == '\r')
            shown += "\\r";
        else
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        }
    }
    return shown;
}

std::string figure(const char* format, double value)
{
    const int length = std::snprintf(nullptr, 0, format, value);
    // The first call only measures; the extra place takes the terminating null and is cut off
    // below. For 1.5 in "%.3f": length 5, buffer 6, result "1.500". A failed measurement
    // (negative) gives an empty string.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(text.size() - 1);
    return text;
}

std::string hexByte(unsigned char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string counted(std::int64_t count, const char* thing)
{
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}
