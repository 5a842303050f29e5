// Reads forward through one region of a file held in memory, every read checked against the
// region's end, and reports problems with the region's name and the file offset where they were
// seen.
#pragma once

#include "tools/render/midifile/MidiFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ByteRegion
{
    std::size_t begin;
    std::size_t end;
};

// "problem (byte 123)"
std::string atByte(const std::string& problem, std::size_t offset);

// A read past the end of a region: it ends inside whatever was being read.
class RegionEnded : public MidiFileError
{
public:
    using MidiFileError::MidiFileError;
};

// Reads past the end throw RegionEnded with the `endedEarly` message; other problems,
// MidiFileError.
class ByteCursor
{
public:
    ByteCursor(const std::vector<unsigned char>& bytes, std::size_t begin, std::size_t end,
               std::string region, std::string endedEarly)
        : bytes(bytes), position(begin), end(end), zerosFrom(end), region(std::move(region)),
          endedEarly(std::move(endedEarly))
    {
        while (zerosFrom > begin && bytes[zerosFrom - 1] == 0)
            --zerosFrom;
    }

    bool atEnd() const { return position == end; }
    // Nothing but zero bytes left, or nothing at all.
    bool onlyZerosLeft() const { return position >= zerosFrom; }
    std::size_t remaining() const { return end - position; }
    std::size_t offset() const { return position; }

    bool startsWith(const char (&fourCharacters)[5]) const
    {
        return remaining() >= 4 && std::memcmp(&bytes[position], fourCharacters, 4) == 0;
    }

    unsigned char next()
    {
        if (atEnd())
            throw RegionEnded(where(endedEarly, position));
        return bytes[position++];
    }

    std::uint32_t bigEndian(int byteCount)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < byteCount; ++i)
            value = (value << 8) | next();
        return value;
    }

    std::uint32_t littleEndian(int byteCount)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < byteCount; ++i)
            value |= std::uint32_t{next()} << (8 * i);
        return value;
    }

    // The format's variable-length number: seven bits a byte, the high bit set on every byte
    // but the last, at most four bytes.
    std::uint32_t variableLength()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < kMaxVariableLengthBytes; ++i)
        {
            const unsigned char byte = next();
            value = (value << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0)
                return value;
        }
        failOnLastByte("a variable-length number longer than four bytes");
    }

    std::vector<unsigned char> take(std::size_t count)
    {
        if (count > remaining())
            throw RegionEnded(where(endedEarly, position));
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(position);
        position += count;
        return std::vector<unsigned char>(first, first + static_cast<std::ptrdiff_t>(count));
    }

    void skip(std::size_t count) { take(count); }

    [[noreturn]] void fail(const std::string& problem) const { failAt(position, problem); }

    // A problem with the byte read last.
    [[noreturn]] void failOnLastByte(const std::string& problem) const
    {
        failAt(position - 1, problem);
    }

    [[noreturn]] void failAt(std::size_t offset, const std::string& problem) const
    {
        throw MidiFileError(where(problem, offset));
    }

private:
    static constexpr int kMaxVariableLengthBytes = 4;

    std::string where(const std::string& problem, std::size_t offset) const
    {
        return atByte(region.empty() ? problem : region + ": " + problem, offset);
    }

    const std::vector<unsigned char>& bytes;
    std::size_t position;
    std::size_t end;
    std::size_t zerosFrom; // where the zero bytes that end the region start
    std::string region;
    std::string endedEarly;
};
