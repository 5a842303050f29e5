#include "host/Vst3StateStream.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
constexpr vst3::int32 kSeekSet = 0;
constexpr vst3::int32 kSeekCurrent = 1;
constexpr vst3::int32 kSeekEnd = 2;

std::uint32_t bigEndianWord(const unsigned char* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}
} // namespace

vst3::tresult Vst3StateStream::read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead)
{
    const vst3::int64 left = static_cast<vst3::int64>(bytes.size()) - position;
    const vst3::int32 count =
        numBytes < 0 ? 0 : static_cast<vst3::int32>(numBytes < left ? numBytes : left);
    if (count > 0)
        std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(count));
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = count;
    return count > 0 || numBytes == 0 ? vst3::kResultOk : vst3::kResultFalse;
}

vst3::tresult Vst3StateStream::write(void*, vst3::int32, vst3::int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    return vst3::kResultFalse;
}

vst3::tresult Vst3StateStream::seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result)
{
    vst3::int64 from = 0;
    if (mode == kSeekCurrent)
        from = position;
    else if (mode == kSeekEnd)
        from = static_cast<vst3::int64>(bytes.size());
    else if (mode != kSeekSet)
        return vst3::kInvalidArgument;
    const vst3::int64 size = static_cast<vst3::int64>(bytes.size());
    if ((pos < 0 && -pos > from) || (pos > 0 && pos > size - from))
        return vst3::kInvalidArgument;
    position = from + pos;
    if (result != nullptr)
        *result = position;
    return vst3::kResultOk;
}

vst3::tresult Vst3StateStream::tell(vst3::int64* pos)
{
    if (pos == nullptr)
        return vst3::kInvalidArgument;
    *pos = position;
    return vst3::kResultOk;
}

std::string classIdDigits(const vst3::TUID cid)
{
    unsigned char bytes[16];
    std::memcpy(bytes, cid, sizeof bytes);
    std::uint32_t words[4] = {bigEndianWord(bytes), bigEndianWord(bytes + 4),
                              bigEndianWord(bytes + 8), bigEndianWord(bytes + 12)};
    if (vst3::kComCompatible)
    {
        // GUID order: the first word low byte first, the second as two 16-bit halves, each so.
        words[0] = std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[2]} << 16 |
                   std::uint32_t{bytes[1]} << 8 | bytes[0];
        words[1] = std::uint32_t{bytes[5]} << 24 | std::uint32_t{bytes[4]} << 16 |
                   std::uint32_t{bytes[7]} << 8 | bytes[6];
    }
    char digits[33];
    std::snprintf(digits, sizeof digits, "%08X%08X%08X%08X", static_cast<unsigned>(words[0]),
                  static_cast<unsigned>(words[1]), static_cast<unsigned>(words[2]),
                  static_cast<unsigned>(words[3]));
    return digits;
}
