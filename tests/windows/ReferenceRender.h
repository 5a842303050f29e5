// One fixed render made through the built module by the Linux build and by the Windows build,
// so the Windows output can be compared with the Linux output sample by sample.
#pragma once

#include <string>
#include <vector>

// Loads the module at `modulePath` as a host does and renders the fixed timeline at 44100
// frames per second: left and right samples interleaved, frame after frame.
std::vector<float> renderReference(const std::string& modulePath);

// The reference file holds the samples as raw 32-bit floats in the machine's byte order (both
// builds run on little-endian x86-64). Writing returns false when the file cannot be written;
// reading returns no samples when the file cannot be read.
bool writeReference(const std::string& path, const std::vector<float>& samples);
std::vector<float> readReference(const std::string& path);
