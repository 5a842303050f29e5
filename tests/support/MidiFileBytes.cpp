/*
 * Encodes numbers as MIDI bytes and joins them into track chunks and whole files. The TrackBytes
 * methods append to one buffer and return the object, so chained calls give file order. A header
 * and the framed buffers then make the file.
 */
#include "tests/support/MidiFileBytes.h"

Bytes variableLength(std::uint32_t value)
{
    Bytes bytes{static_cast<unsigned char>(value & 0x7F)};
    // Higher groups go in front with the top bit set, so only the last byte has it clear: 200
    // gives 81 48 in hex.
    for (value >>= 7; value != 0; value >>= 7)
        bytes.insert(bytes.begin(), static_cast<unsigned char>(0x80 | (value & 0x7F)));
    return bytes;
}

Bytes bigEndian(std::uint32_t value, int byteCount)
{
    Bytes bytes;
    // Bits above the lowest byteCount bytes are dropped; 500000 in three bytes gives 07 A1 20.
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    return bytes;
}

TrackBytes& TrackBytes::event(std::uint32_t delta, std::initializer_list<unsigned char> bytes)
{
    raw(variableLength(delta));
    events.insert(events.end(), bytes);
    return *this;
}

TrackBytes& TrackBytes::tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter)
{
    raw(variableLength(delta));
    raw({0xFF, 0x51, 0x03});
    return raw(bigEndian(microsecondsPerQuarter, 3));
}

TrackBytes& TrackBytes::endOfTrack(std::uint32_t delta)
{
    return event(delta, {0xFF, 0x2F, 0x00});
}

TrackBytes& TrackBytes::raw(const Bytes& bytes)
{
    events.insert(events.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes TrackBytes::chunk() const
{
    Bytes bytes{'M', 'T', 'r', 'k'};
    // Counts the events alone, without the eight bytes of tag and length.
    const Bytes length = bigEndian(static_cast<std::uint32_t>(events.size()), 4);
    bytes.insert(bytes.end(), length.begin(), length.end());
    bytes.insert(bytes.end(), events.begin(), events.end());
    return bytes;
}

Bytes headerChunk(int format, int trackCount, int division)
{
    Bytes bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    for (const int field : {format, trackCount, division})
    {
        // A negative field keeps its low 16 bits, so -1 becomes FF FF.
        const Bytes value = bigEndian(static_cast<std::uint32_t>(field), 2);
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    return bytes;
}

Bytes cutAfter(Bytes bytes, std::size_t size)
{
    // A size beyond the end pads with zero bytes instead of cutting.
    bytes.resize(size);
    return bytes;
}

Bytes midiFile(int format, int division, const std::vector<TrackBytes>& tracks)
{
    Bytes bytes = headerChunk(format, static_cast<int>(tracks.size()), division);
    for (const TrackBytes& track : tracks)
    {
        const Bytes chunk = track.chunk();
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}
