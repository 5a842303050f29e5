/*
 * Reads the notes table by matching its text, without running the Lua, moves notes onto a grid and
 * writes them back. The writer emits the very opening and closing marks the reader searches for,
 * so the two must change together.
 */
#include "tests/ardour/TestNotes.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

std::vector<TestNote> readTestNotes(const char* path)
{
    std::ifstream file(path);
    if (!file)
    {
        std::printf("FAILED: cannot read %s\n", path);
        return {};
    }
    std::stringstream text;
    text << file.rdbuf();
    const std::string lua = text.str();
    const size_t start = lua.find("local notes = {");
    // Only a brace at the start of a line closes the table, so the rows' own braces must not stand
    // there.
    const size_t stop = lua.find("\n}", start);
    if (start == std::string::npos || stop == std::string::npos)
    {
        std::printf("FAILED: no table `local notes = { ... }` in %s\n", path);
        return {};
    }
    // Comments go first, or a commented-out row would be read as a note.
    const std::string table =
        std::regex_replace(lua.substr(start, stop - start), std::regex("--[^\n]*"), "");
    const std::regex row(R"(\{\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\})");
    std::vector<TestNote> notes;
    // Text that does not fit the pattern, such as a row with a negative frame, is passed over
    // silently.
    for (auto match = std::sregex_iterator(table.begin(), table.end(), row);
         match != std::sregex_iterator(); ++match)
        notes.push_back({std::stoi((*match)[1]), std::stol((*match)[2]), std::stol((*match)[3])});
    if (notes.empty())
        std::printf("FAILED: the notes table of %s has no rows\n", path);
    return notes;
}

std::vector<TestNote> placedOnGrid(std::vector<TestNote> notes, long grid)
{
    // Halves round up: on a grid of 64, frame 95 goes to 64 and 96 to 128. The grid must not be 0.
    const auto nearest = [grid](long frame) { return (frame + grid / 2) / grid * grid; };
    for (TestNote& note : notes)
    {
        note.first = nearest(note.first);
        note.end = nearest(note.end);
    }
    return notes;
}

bool writeTestNotes(const char* path, const std::vector<TestNote>& notes, const char* comment)
{
    std::ofstream file(path);
    file << "-- " << comment << "\nlocal notes = {\n";
    for (const TestNote& note : notes)
        file << "    { " << note.number << ", " << note.first << ", " << note.end << " },\n";
    file << "}\n";
    // Closing flushes the buffered text, so a failed late write still shows in the test below.
    file.close();
    if (!file)
        std::printf("FAILED: cannot write %s\n", path);
    return static_cast<bool>(file);
}
