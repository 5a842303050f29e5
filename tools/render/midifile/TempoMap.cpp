#include "tools/render/midifile/TempoMap.h"

#include "tools/render/midifile/MidiFile.h"

#include <algorithm>
#include <string>

namespace
{
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

// Every scaled time stays below this bound, which keeps the products in frameAt within 64 bits
// (see there).
std::int64_t scaledLimit(std::int64_t ticksPerQuarter)
{
    return TempoMap::kMaxSeconds * kMicrosecondsPerSecond * ticksPerQuarter;
}

[[noreturn]] void failTooLong()
{
    throw MidiFileError("the piece lasts longer than " +
                        std::to_string(TempoMap::kMaxSeconds / 3600) + " hours");
}

// start + ticks x microsecondsPerQuarter, refused past `limit` before anything overflows.
std::int64_t advance(std::int64_t start, std::int64_t ticks, std::uint32_t microsecondsPerQuarter,
                     std::int64_t limit)
{
    if (ticks > (limit - start) / microsecondsPerQuarter)
        failTooLong();
    return start + ticks * microsecondsPerQuarter;
}
} // namespace

TempoMap::TempoMap(int ticksPerQuarter, std::vector<TempoChange> changes)
    : ticksPerQuarter(ticksPerQuarter)
{
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    segments.push_back(Segment{0, kDefaultMicrosecondsPerQuarter, 0});
    for (const TempoChange& change : changes)
    {
        if (change.microsecondsPerQuarter == 0)
            throw MidiFileError("a tempo of 0 microseconds per quarter note at tick " +
                                std::to_string(change.tick));
        const std::int64_t start = scaledMicrosecondsAt(change.tick);
        if (segments.back().startTick == change.tick)
            segments.pop_back();
        segments.push_back(Segment{change.tick, change.microsecondsPerQuarter, start});
    }
}

std::int64_t TempoMap::scaledMicrosecondsAt(std::int64_t tick) const
{
    const auto after = std::upper_bound(segments.begin(), segments.end(), tick,
                                        [](std::int64_t t, const Segment& segment)
                                        { return t < segment.startTick; });
    const Segment& segment = *(after - 1);
    return advance(segment.scaledMicroseconds, tick - segment.startTick,
                   segment.microsecondsPerQuarter, scaledLimit(ticksPerQuarter));
}

// frame = floor(scaled x rate / divisor + 1/2) with divisor = ticksPerQuarter x 10^6, taken
// apart into whole seconds and the rest so that no product exceeds 64 bits: the rest is below
// the divisor (< 2^35), times twice the rate (<= 2^25) stays below 2^60.
std::int64_t TempoMap::frameAt(std::int64_t tick, std::int64_t sampleRate) const
{
    const std::int64_t scaled = scaledMicrosecondsAt(tick);
    const std::int64_t divisor = ticksPerQuarter * kMicrosecondsPerSecond;
    const std::int64_t seconds = scaled / divisor;
    const std::int64_t rest = scaled % divisor;
    return seconds * sampleRate + (2 * rest * sampleRate + divisor) / (2 * divisor);
}
