// A preset file read whole into memory for the format's reader, which checks every read of it
// against its end (midifile/ByteCursor.h): a preset is outside input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Far more than any instrument's state; a larger file is refused before it fills the memory.
constexpr std::size_t kLargestPresetFile = std::size_t{1} << 30;

// The bytes of `path`. Throws std::runtime_error saying why when it cannot be read or is larger
// than kLargestPresetFile.
std::vector<unsigned char> readPresetFile(const std::string& path);
