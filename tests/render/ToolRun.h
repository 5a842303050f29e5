// Runs the built quelbor-render as a user would, in a folder of the test's own, and keeps what
// it printed.
#pragma once

#include "MidiFileBytes.h"

#include <string>
#include <vector>

// A folder made for one test and removed after it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path(const std::string& name) const { return folder + "/" + name; }
    std::string write(const std::string& name, const Bytes& bytes) const;
    // The names of the files in the folder, sorted.
    std::vector<std::string> files() const;

private:
    std::string folder;
};

struct ToolResult
{
    int exitCode; // -1 when the tool did not exit on its own (a signal, or too long)
    std::string out;
    std::string err;
};

// The tool with `arguments`, its output caught in files of `folder`. A run that takes more
// than a minute is killed, so a hanging tool fails its test instead of the whole test run.
ToolResult runTool(const std::vector<std::string>& arguments, const TempFolder& folder);

// stderr's lines.
std::vector<std::string> linesOf(const std::string& text);
