// The table of event scripts every format's build plays and compares, bit for bit, with the VST
// module: blocks of frames and the MIDI events in each, written once. Each format's test hands a
// block's events over as its hosts do (an LV2 atom sequence, a VST3 event list) and may add rows
// of its own for what only its format can send.
#pragma once

#include "host/OfflineRender.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// One processing call: its frame count and its events, each frame counted from the block's start.
struct ScriptBlock
{
    std::uint32_t frames;
    std::vector<TimedEvent> events;
};

struct EventScript
{
    std::string name;
    std::vector<ScriptBlock> blocks;
};

inline void PrintTo(const EventScript& script, std::ostream* out)
{
    *out << script.name;
}

// `events` (frames from the start of the piece) in blocks of `blockFrames` frames, the last one
// cut to end at `totalFrames`; each event goes in the block that holds its frame.
std::vector<ScriptBlock> inBlocksOf(std::uint32_t blockFrames, std::int64_t totalFrames,
                                    const std::vector<TimedEvent>& events);

// The events of `blocks` as one timeline, each at its block's start plus its frame, in order.
std::vector<TimedEvent> timelineOf(const std::vector<ScriptBlock>& blocks);

std::int64_t totalFrames(const std::vector<ScriptBlock>& blocks);

// A note at an odd offset, eight notes and a dropped ninth, note-off and note-on on one frame,
// velocity 0, 300 events in one block, empty blocks and blocks of 0 frames, a block of 2^20
// frames, and one piece in blocks of 1, 37, 512 and 4096 frames.
std::vector<EventScript> sharedEventScripts();
