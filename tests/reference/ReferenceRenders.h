// The same output on every platform. A native build renders a fixed set of timelines through its
// module and keeps them; a cross build (Windows under Wine, Linux on ARM64 under qemu) renders the
// same timelines through its own module and compares, sample by sample.
#pragma once

#include "host/OfflineRender.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct ReferenceRender
{
    const char* name; // names its file and its test
    std::vector<TimedEvent> timeline;
    std::int64_t frames;
    // One note sounding from frame 0 to the end: its phase grows to millions of radians, where
    // sine implementations part if their argument reduction drifts.
    bool heldNote;
};

// Names a render in GoogleTest's messages.
inline void PrintTo(const ReferenceRender& render, std::ostream* out)
{
    *out << render.name;
}

// A second of single notes and chords filling all eight voices, every change inside a block;
// then notes 69, 100 and 127, each held alone for about 95 seconds.
const std::vector<ReferenceRender>& referenceRenders();

// Loads the module at `modulePath` as a host does and renders `render` at 44100 frames per
// second in 512-frame blocks.
RenderResult renderThroughModule(const std::string& modulePath, const ReferenceRender& render);

// A reference file holds one output channel as raw 32-bit floats in the machine's byte order
// (every build compared here is little-endian); the native build checked that its two outputs
// are equal. Writing returns false when the file cannot be written; reading returns no samples
// when the file cannot be read. Paths are UTF-8, under Windows too.
std::string referencePath(const std::string& folder, const ReferenceRender& render);
bool writeSamples(const std::string& path, const std::vector<float>& samples);
std::vector<float> readSamples(const std::string& path);
