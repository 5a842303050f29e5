// Builds Standard MIDI Files byte by byte, so that a test shows exactly what the file holds,
// running status and damage included.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<unsigned char>;

Bytes variableLength(std::uint32_t value);
Bytes bigEndian(std::uint32_t value, int byteCount);

// One MTrk chunk's events: each a delta time in ticks and the event's bytes as written.
class TrackBytes
{
public:
    TrackBytes& event(std::uint32_t delta, std::initializer_list<unsigned char> bytes);
    TrackBytes& tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter);
    TrackBytes& endOfTrack(std::uint32_t delta = 0);
    // Raw bytes, for damage that no event can express.
    TrackBytes& raw(const Bytes& bytes);

    // The whole chunk: "MTrk", the length of the body, the body.
    Bytes chunk() const;
    const Bytes& body() const { return events; }

private:
    Bytes events;
};

Bytes headerChunk(int format, int trackCount, int division);
// The first `size` bytes: a file cut off, as by an interrupted copy.
Bytes cutAfter(Bytes bytes, std::size_t size);
// The header and the tracks' chunks.
Bytes midiFile(int format, int division, const std::vector<TrackBytes>& tracks);
