/*
 * Splits the bytes into lines as they arrive; calls may cut a line anywhere, since `current`
 * carries the unfinished part over.
 */
#include "tools/render/compare/PluginOutput.h"

void PluginOutput::add(const char* bytes, std::size_t count)
{
    byteCount += static_cast<std::int64_t>(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto character = static_cast<unsigned char>(bytes[i]);
        if (character == '\r')
            continue;
        if (character == '\n')
        {
            endLine();
            continue;
        }
        // Bytes past the limit are dropped, but the loop still looks for the line end.
        if (current.size() < kLongestLine)
            current += character < 0x20 || character == 0x7F ? '?' : bytes[i];
    }
}

void PluginOutput::endLine()
{
    ++lineCount;
    if (!current.empty())
    {
        if (first.empty())
            first = current;
        last = current;
    }
    current.clear();
}
