/*
 * Turns the bytes of a VST 2.4 preset file into an FxpFile through two cursors over the same
 * bytes. One reads ahead in the header to tell a program from a bank and to get the plug-in's ID.
 * The other stays at byte 0 for a program, which readProgram reads whole, or jumps to byte 156 for
 * a bank, where its programs or its chunk begin. Counts and sizes read from the file are checked
 * against the bytes left before anything is read by them.
 */
#include "tools/render/formats/FxpFile.h"

#include "tools/render/midifile/ByteCursor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
constexpr std::size_t kProgramNameBytes = 28;
constexpr std::size_t kProgramHeaderBytes = 56;
constexpr std::size_t kBankHeaderBytes = 156;
constexpr std::size_t kCountOffset = 24; // of a program's parameters, of a bank's programs
constexpr std::uint32_t kCurrentProgramVersion = 2;

VstInt32 signedField(ByteCursor& file)
{
    return static_cast<VstInt32>(file.bigEndian(4));
}

// `count` items of `itemBytes` each, which must fit in what is left of the file; the count is
// the field at `field`.
std::size_t checkedCount(const ByteCursor& file, VstInt32 count, std::size_t itemBytes,
                         std::size_t field, const char* what)
{
    // Dividing what is left, rather than multiplying the count, cannot overflow: with 100 bytes
    // left and 4-byte items, 25 pass and 26 fail. The sign is tested first, as the cast would make
    // a negative count huge.
    if (count < 0 || static_cast<std::size_t>(count) > file.remaining() / itemBytes)
        file.failAt(field, std::to_string(count) + " " + what + ", more than the file's " +
                               std::to_string(file.remaining()) + " remaining bytes hold");
    return static_cast<std::size_t>(count);
}

// The chunk's size, then its bytes.
std::vector<unsigned char> chunkOf(ByteCursor& file)
{
    // Noted before the size is read, so that an error points at the size field and not at the
    // bytes after it.
    const std::size_t field = file.offset();
    return file.take(checkedCount(file, signedField(file), 1, field, "bytes of chunk"));
}

// Moves past the four letters only when they match, so a caller can try one magic after another at
// the same place.
bool magicIs(ByteCursor& file, const char (&magic)[5])
{
    if (!file.startsWith(magic))
        return false;
    file.skip(4);
    return true;
}

// One program, the file's own or one of a bank's; its chunk, if it has one, into `chunk`.
FxpProgram readProgram(ByteCursor& file, VstInt32 pluginId, bool& opaque,
                       std::vector<unsigned char>& chunk)
{
    const std::size_t start = file.offset();
    if (!magicIs(file, "CcnK"))
        file.fail("not a VST 2.4 program: it does not start with CcnK");
    file.skip(4);
    const bool parameters = magicIs(file, "FxCk");
    opaque = !parameters && magicIs(file, "FPCh");
    if (!parameters && !opaque)
        file.fail("a program that is neither FxCk (parameters) nor FPCh (a chunk)");
    file.skip(4);
    // For a program file, `pluginId` was read from this same field, so the test can only fail
    // inside a bank.
    if (signedField(file) != pluginId)
        file.failAt(file.offset() - 4, "a program of another plug-in than its bank's");
    file.skip(4);
    const VstInt32 declared = signedField(file);
    const std::vector<unsigned char> name = file.take(kProgramNameBytes);
    FxpProgram program;
    // The name ends at its first NUL, or takes all 28 bytes when there is none.
    program.name.assign(name.begin(), std::find(name.begin(), name.end(), '\0'));
    if (opaque)
    {
        chunk = chunkOf(file);
        return program;
    }
    const std::size_t count =
        checkedCount(file, declared, sizeof(float), start + kCountOffset, "parameters");
    for (std::size_t index = 0; index < count; ++index)
    {
        const std::uint32_t bits = file.bigEndian(4);
        float value = 0.0f;
        // The bytes are an IEEE float's bit pattern: copying them keeps the value, where a cast
        // would convert the integer.
        std::memcpy(&value, &bits, sizeof value);
        program.parameters.push_back(value);
    }
    return program;
}
} // namespace

FxpFile readFxpFile(const std::vector<unsigned char>& bytes)
{
    ByteCursor file(bytes, 0, bytes.size(), "", "the file ends inside its program or bank");
    if (!file.startsWith("CcnK"))
        file.fail("not an .fxp or .fxb file: it does not start with CcnK");
    ByteCursor header(bytes, 0, bytes.size(), "", "the file ends inside its header");
    header.skip(8);
    FxpFile preset;
    const bool programs = magicIs(header, "FxBk");
    preset.bank = programs || magicIs(header, "FBCh");
    if (!preset.bank)
    {
        // From byte 8, past the magic and the version, to the ID at byte 16.
        header.skip(8);
        preset.pluginId = signedField(header);
        preset.programs.push_back(readProgram(file, preset.pluginId, preset.opaque, preset.chunk));
        return preset;
    }
    preset.opaque = !programs;
    const std::uint32_t version = header.bigEndian(4);
    preset.pluginId = signedField(header);
    header.skip(4);
    const VstInt32 declared = signedField(header);
    const VstInt32 current = signedField(header);
    // 32 bytes are read by now, so this skips 124; its use is to fail with the header's message
    // when the file is shorter than 156 bytes.
    header.skip(kBankHeaderBytes - header.offset());
    file.skip(kBankHeaderBytes);
    if (preset.opaque)
    {
        preset.chunk = chunkOf(file);
        return preset;
    }
    const std::size_t count =
        checkedCount(file, declared, kProgramHeaderBytes, kCountOffset, "programs");
    // An older version or an index outside the bank leaves the current program at 0.
    if (version >= kCurrentProgramVersion && current >= 0 && current < declared)
        preset.currentProgram = current;
    for (std::size_t index = 0; index < count; ++index)
    {
        bool opaque = false;
        std::vector<unsigned char> chunk;
        preset.programs.push_back(readProgram(file, preset.pluginId, opaque, chunk));
        if (opaque)
            file.fail("a chunk program in a bank of parameters");
    }
    return preset;
}
