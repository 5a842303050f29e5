/*
 * Plays event scripts through the LV2 plug-in, one run() per script block. lv2RunsOf turns blocks
 * into runs; renderRuns writes each run's events into a guarded sequence, connects it with two
 * fresh output buffers, runs the instance and collects the samples. midiTimeline goes the other
 * way and flattens runs into a single list of messages.
 */
#include "tests/support/Lv2Runs.h"

#include <algorithm>
#include <limits>

Lv2Plugin& builtPlugin()
{
    static Lv2Plugin plugin(QUELBOR_LV2_PATH, QUELBOR_LV2_URI);
    return plugin;
}

GuardedSequence::GuardedSequence(UridMap& urids, const std::vector<SequenceEvent>& events)
    : memory(sequenceBytes(events), GuardedEdge::end)
{
    // The sequence has to be written before the memory turns read-only. Both uses of sequenceBytes
    // see the same events, so the size written for is the size mapped.
    writeSequence(urids, events, memory.data(), sequenceBytes(events));
    memory.makeReadOnly();
}

std::vector<Lv2Run> lv2RunsOf(const std::vector<ScriptBlock>& blocks)
{
    std::vector<Lv2Run> runs;
    for (const ScriptBlock& block : blocks)
    {
        Lv2Run run{block.frames, {}};
        for (const TimedEvent& event : block.events)
            run.events.push_back({event.frame, event.bytes});
        runs.push_back(run);
    }
    return runs;
}

std::vector<Lv2Run> inRunsOf(std::uint32_t runFrames, std::int64_t totalFrames,
                             const std::vector<TimedEvent>& events)
{
    return lv2RunsOf(inBlocksOf(runFrames, totalFrames, events));
}

std::vector<TimedEvent> midiTimeline(const std::vector<Lv2Run>& runs)
{
    std::vector<TimedEvent> timeline;
    std::int64_t start = 0;
    for (const Lv2Run& run : runs)
    {
        for (const SequenceEvent& event : run.events)
        {
            // Events of other types are left out, but their run's frames still count, so later
            // messages keep their place.
            if (event.type == LV2_MIDI__MidiEvent)
                timeline.push_back({start + event.frame, event.body});
        }
        start += run.frames;
    }
    return timeline;
}

std::int64_t totalFrames(const std::vector<Lv2Run>& runs)
{
    std::int64_t total = 0;
    for (const Lv2Run& run : runs)
        total += run.frames;
    return total;
}

RenderResult renderRuns(Lv2Instance& instance, const std::vector<Lv2Run>& runs, GuardedEdge edge)
{
    RenderResult result;
    for (const Lv2Run& run : runs)
    {
        // The type numbers in the sequence come from the built plug-in's own map, so `instance`
        // must belong to that plug-in.
        const GuardedSequence sequence(builtPlugin().urids(), run.events);
        GuardedBuffer<float> left(run.frames, edge);
        GuardedBuffer<float> right(run.frames, edge);
        std::fill(left.begin(), left.end(), std::numeric_limits<float>::quiet_NaN());
        std::fill(right.begin(), right.end(), std::numeric_limits<float>::quiet_NaN());
        // Sequence and buffers last for one pass of the loop, so the ports are connected anew
        // before each run(); afterwards the instance's old pointers must not be used.
        instance.connectSequence(sequence.get());
        instance.connectOutputs(left.data(), right.data());
        instance.run(run.frames);
        result.left.insert(result.left.end(), left.begin(), left.end());
        result.right.insert(result.right.end(), right.begin(), right.end());
        result.eventsSent += static_cast<std::int64_t>(run.events.size());
        ++result.blocks;
    }
    return result;
}
