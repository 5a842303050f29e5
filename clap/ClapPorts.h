// The extensions the plug-in offers: its audio ports (no input, one main stereo output) and its
// note ports (one input that takes the MIDI and CLAP dialects and prefers MIDI, so that hosts
// send every MIDI message and the instrument's own decoder reads it). Main thread; the tables are
// static and stay valid as long as the library is loaded.
#pragma once

#include <cstdint>

// The channels of the one output port, which process() requires of every block it renders.
constexpr std::uint32_t kClapOutputChannels = 2;

// The table for extension `id`, or null for an id not offered or a null one.
const void* clapExtension(const char* id);
