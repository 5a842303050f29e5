/*
 * Sums up output that arrives in pieces cut anywhere: add collects the unfinished line in current,
 * which lasts between calls, and endLine counts it and, unless empty, keeps it as the last line
 * and perhaps the first.
 */
#include "tools/render/compare/PluginOutput.h"

#include "tools/render/system/Messages.h"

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
        // Bytes past the limit are dropped here but stay in byteCount.
        if (current.size() < kLongestLine)
            current += bytes[i];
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

std::string PluginOutput::firstLine() const
{
    // Until a line with text has ended, the unfinished one stands in.
    return shownInOneLine(first.empty() ? current : first);
}

std::string PluginOutput::lastLine() const
{
    return shownInOneLine(current.empty() ? last : current);
}
