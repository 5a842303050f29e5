/*
 * Builds preset files in memory out of short byte strings. The number and text encoders make
 * single fields, joined() lays them end to end, and the program, bank and .vstpreset builders put
 * them in file order. Lengths and offsets are computed from the parts given, so a file is
 * consistent unless a caller shifts or overwrites something. A finished program, header included,
 * goes into a bank as it is.
 */
#include "PresetFileBytes.h"

#include <cstring>

Bytes bigEndianInt(std::int32_t value)
{
    return bigEndian(static_cast<std::uint32_t>(value), 4);
}

Bytes bigEndianFloat(float value)
{
    std::uint32_t bits = 0;
    // Copies the bit pattern, where a cast would convert the value: 0.5f must become 3F 00 00 00,
    // not 0.
    std::memcpy(&bits, &value, sizeof bits);
    return bigEndian(bits, 4);
}

Bytes nativeFloat(float value)
{
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes text(const std::string& characters)
{
    // Neither a length nor a closing zero is added, so the caller must pass exactly the characters
    // a field holds.
    return Bytes(characters.begin(), characters.end());
}

Bytes fxProgram(std::int32_t id, const std::vector<float>& parameters, const Bytes& chunk)
{
    // The field is always 28 bytes, zeros after the name, which puts what follows it at byte 56 of
    // the file.
    Bytes name(28, 0);
    std::memcpy(name.data(), "Level", 5);
    Bytes body =
        joined({text(chunk.empty() ? "FxCk" : "FPCh"), bigEndianInt(1), bigEndianInt(id),
                bigEndianInt(1), bigEndianInt(static_cast<std::int32_t>(parameters.size())), name});
    if (!chunk.empty())
        body = joined({body, bigEndianInt(static_cast<std::int32_t>(chunk.size())), chunk});
    for (const float value : parameters)
        body = joined({body, bigEndianFloat(value)});
    // The size leaves out the eight bytes before the body: one parameter gives a body of 48 + 4 =
    // 52 in a file of 60 bytes.
    return joined({text("CcnK"), bigEndianInt(static_cast<std::int32_t>(body.size())), body});
}

Bytes fxBank(std::int32_t id, const std::vector<Bytes>& programs, std::int32_t current,
             const Bytes& chunk)
{
    Bytes body = joined({text(chunk.empty() ? "FxBk" : "FBCh"), bigEndianInt(2), bigEndianInt(id),
                         bigEndianInt(1), bigEndianInt(static_cast<std::int32_t>(programs.size())),
                         bigEndianInt(current), Bytes(124, 0)});
    if (!chunk.empty())
        body = joined({body, bigEndianInt(static_cast<std::int32_t>(chunk.size())), chunk});
    for (const Bytes& program : programs)
        body = joined({body, program});
    return joined({text("CcnK"), bigEndianInt(static_cast<std::int32_t>(body.size())), body});
}

Bytes littleEndian64(std::uint64_t value)
{
    Bytes bytes;
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return bytes;
}

Bytes vstPreset(const std::string& classId, const Bytes& component, std::int64_t listShift,
                const Bytes& controller)
{
    // 4 + 4 + 32 + 8 bytes of header, which holds only for a `classId` of 32 characters.
    const std::uint64_t dataAt = 48;
    const std::uint64_t listAt = dataAt + component.size() + controller.size();
    Bytes entries = joined(
        {text("List"), Bytes{static_cast<unsigned char>(controller.empty() ? 1 : 2), 0, 0, 0},
         text("Comp"), littleEndian64(dataAt), littleEndian64(component.size())});
    if (!controller.empty())
        entries = joined({entries, text("Cont"), littleEndian64(dataAt + component.size()),
                          littleEndian64(controller.size())});
    // The sum is signed so that a negative shift works: two component bytes put the list at 50,
    // and a shift of -2 makes the header say 48.
    return joined(
        {text("VST3"), Bytes{1, 0, 0, 0}, text(classId),
         littleEndian64(static_cast<std::uint64_t>(static_cast<std::int64_t>(listAt) + listShift)),
         component, controller, entries});
}
