// Turns tick positions of a MIDI file into frame positions of the render, through the file's
// tempo changes, in exact integer arithmetic.
//
// The time of tick t is the sum, over the tempo segments before t, of ticks x microseconds
// per quarter note, divided by ticks per quarter note: an exact fraction of a microsecond,
// never a running sum of rounded seconds. It becomes a frame by one rounding rule:
//
//     frame = floor(time x sampleRate + 1/2)
//
// the nearest frame, an exact half going to the later one. An event whose time falls on a
// whole frame therefore lands on exactly that frame, however many tempo changes come before
// it, and events keep their order.
#pragma once

#include <cstdint>
#include <vector>

struct TempoChange
{
    std::int64_t tick;
    std::uint32_t microsecondsPerQuarter; // a Set Tempo event's value: 1 ... 16,777,215
};

class TempoMap
{
public:
    // Until the first change the tempo is 120 quarter notes a minute, as the format says.
    static constexpr std::uint32_t kDefaultMicrosecondsPerQuarter = 500000;
    // Positions beyond this are refused: a file that long is damaged, not music.
    static constexpr std::int64_t kMaxSeconds = 24 * 60 * 60;
    static constexpr std::int64_t kMaxSampleRate = 1 << 24;

    // `ticksPerQuarter`: 1 ... 32767, a MIDI file's division. `changes` in file order; of
    // several at one tick the last counts. Throws MidiFileError for a tempo of 0 microseconds
    // per quarter note, or a change later than kMaxSeconds.
    TempoMap(int ticksPerQuarter, std::vector<TempoChange> changes);

    // The frame of `tick` (0 or more) at `sampleRate` frames per second (1 ... kMaxSampleRate),
    // by the rounding rule above. Throws MidiFileError when the tick lies beyond kMaxSeconds.
    std::int64_t frameAt(std::int64_t tick, std::int64_t sampleRate) const;

private:
    // From `startTick` on, until the next segment, the tempo is `microsecondsPerQuarter`.
    struct Segment
    {
        std::int64_t startTick;
        std::uint32_t microsecondsPerQuarter;
        // The time at startTick in microseconds x ticksPerQuarter: an exact integer.
        std::int64_t scaledMicroseconds;
    };

    std::int64_t scaledMicrosecondsAt(std::int64_t tick) const;

    std::int64_t ticksPerQuarter;
    std::vector<Segment> segments;
};
