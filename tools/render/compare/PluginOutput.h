// What a plug-in wrote to stdout and stderr during a render, summed up as it arrives: its byte
// and line counts and its first and last lines, never the whole of it, so that a plug-in that
// prints without end costs no memory or disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class PluginOutput
{
public:
    static constexpr std::size_t kLongestLine = 200; // bytes kept of a line

    void add(const char* bytes, std::size_t count);

    std::int64_t bytes() const { return byteCount; }
    // A last line without a line end counts too.
    std::int64_t lines() const { return lineCount + (current.empty() ? 0 : 1); }
    // The first and the last line that are not empty, cut at kLongestLine bytes, with control
    // characters shown escaped (system/Messages.h), as they would otherwise act on the terminal.
    std::string firstLine() const;
    std::string lastLine() const;

private:
    void endLine();

    std::int64_t byteCount = 0;
    std::int64_t lineCount = 0;
    std::string first;
    std::string last;
    std::string current;
};
