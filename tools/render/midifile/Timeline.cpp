/*
 * Merges the tracks of a parsed MIDI file into one list of events ordered by frame. buildTimeline
 * first gathers the tempo changes of all tracks into a TempoMap, then filters events through
 * isSent, sorts them by tick and converts each tick to a frame. firstEventFrom does a binary
 * search that relies on this order.
 */
#include "tools/render/midifile/Timeline.h"

#include "tools/render/midifile/TempoMap.h"

#include <algorithm>

namespace
{
std::vector<TempoChange> tempoChanges(const MidiFile& file)
{
    std::vector<TempoChange> changes;
    // Bytes 0 and 1 are status and type; the tempo follows, high byte first: 07 A1 20 gives
    // 500000.
    for (const MidiTrack& track : file.tracks)
        for (const MidiFileEvent& event : track.events)
            if (event.isMeta(kMetaSetTempo))
                changes.push_back(TempoChange{
                    event.tick, static_cast<std::uint32_t>(event.bytes[2] << 16 |
                                                           event.bytes[3] << 8 | event.bytes[4])});
    return changes;
}

bool isSent(const MidiFileEvent& event)
{
    const unsigned char first = event.bytes.front();
    if (first == kSysexStatus)
        return event.bytes.back() == kEndOfExclusive;
    return first < kSysexStatus;
}
} // namespace

Timeline buildTimeline(const MidiFile& file, std::int64_t sampleRate)
{
    const TempoMap tempoMap(file.ticksPerQuarter, tempoChanges(file));
    std::vector<const MidiFileEvent*> sent;
    std::int64_t endTick = 0;
    for (const MidiTrack& track : file.tracks)
    {
        for (const MidiFileEvent& event : track.events)
        {
            if (isSent(event))
                sent.push_back(&event);
            endTick = std::max(endTick, event.tick);
        }
    }
    // Sorting by tick is enough, since a later tick never gets an earlier frame; stability keeps
    // the gathering order within a tick.
    std::stable_sort(sent.begin(), sent.end(),
                     [](const MidiFileEvent* a, const MidiFileEvent* b)
                     { return a->tick < b->tick; });

    Timeline timeline;
    for (const MidiFileEvent* event : sent)
        timeline.events.push_back(
            TimedEvent{tempoMap.frameAt(event->tick, sampleRate), event->bytes});
    timeline.endFrame = tempoMap.frameAt(endTick, sampleRate);
    return timeline;
}

std::vector<TimedEvent>::const_iterator firstEventFrom(const std::vector<TimedEvent>& events,
                                                       std::int64_t frame)
{
    // Gives end() when all events lie before the frame.
    return std::lower_bound(events.begin(), events.end(), frame,
                            [](const TimedEvent& event, std::int64_t at)
                            { return event.frame < at; });
}
