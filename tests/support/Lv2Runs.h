// The built LV2 bundle as the tests play it: runs of frames and events, rendered through lilv into
// guarded memory, and the same MIDI as a timeline for the VST module.
#pragma once

#include "host/Lv2Host.h"
#include "host/OfflineRender.h"
#include "tests/support/EventScripts.h"
#include "tests/support/GuardedBuffer.h"

#include <cstdint>
#include <vector>

// The built bundle, found in the build's own LV2 path.
Lv2Plugin& builtPlugin();

// An input sequence in read-only memory that ends against a guard page, so that a plug-in
// reading past its end or writing it faults.
class GuardedSequence
{
public:
    GuardedSequence(UridMap& urids, const std::vector<SequenceEvent>& events);

    const LV2_Atom_Sequence* get() const
    {
        return static_cast<const LV2_Atom_Sequence*>(memory.data());
    }

private:
    GuardedMemory memory;
};

// One run(): its frame count and its input sequence.
struct Lv2Run
{
    std::uint32_t frames;
    std::vector<SequenceEvent> events;
};

// A script's blocks as runs, each MIDI message an atom of its sequence.
std::vector<Lv2Run> lv2RunsOf(const std::vector<ScriptBlock>& blocks);

// `events` (frames from the start of the piece) in runs of `runFrames` frames, as inBlocksOf
// places them.
std::vector<Lv2Run> inRunsOf(std::uint32_t runFrames, std::int64_t totalFrames,
                             const std::vector<TimedEvent>& events);

// The MIDI messages of `runs` as one timeline, each at its run's start plus its frame, in order.
std::vector<TimedEvent> midiTimeline(const std::vector<Lv2Run>& runs);

std::int64_t totalFrames(const std::vector<Lv2Run>& runs);

// Plays `runs` through an active instance of the built plug-in, each run from a guarded sequence
// into output buffers of its own whose `edge` touches a guard page and whose frames hold NaN
// beforehand.
RenderResult renderRuns(Lv2Instance& instance, const std::vector<Lv2Run>& runs, GuardedEdge edge);
