/*
 * Parses a .vstpreset held in memory. The header gives the class id and the position of a chunk
 * list, whose entries point to the states elsewhere in the file, so one cursor reads the header
 * and another the list. Positions and sizes come from the file and are checked against its length
 * before use. The states are copied out, so the result does not depend on the input bytes.
 */
#include "tools/render/formats/Vst3PresetFile.h"

#include "tools/render/midifile/ByteCursor.h"

#include <cctype>
#include <cstdint>

namespace
{
constexpr std::size_t kClassIdDigits = 32;
// A 4-byte id, an 8-byte offset and an 8-byte size.
constexpr std::size_t kEntryBytes = 20;

std::uint64_t offsetField(ByteCursor& file)
{
    // Read in a statement of its own, because the operands of | have no fixed order and the low
    // half comes first.
    const std::uint64_t low = file.littleEndian(4);
    return low | std::uint64_t{file.littleEndian(4)} << 32;
}

// The bytes of the entry whose offset and size were just read, both checked against the file.
std::vector<unsigned char> entryBytes(const std::vector<unsigned char>& bytes,
                                      const ByteCursor& list, std::uint64_t offset,
                                      std::uint64_t size, const std::string& id)
{
    // Subtracts because offset + size could wrap round. In a file of 100 bytes, offset 90 and size
    // 20 fail, as 20 exceeds the 10 left. The error points 16 bytes back, at the start of the two
    // fields.
    if (offset > bytes.size() || size > bytes.size() - offset)
        list.failAt(list.offset() - 16, "the entry " + id + " lies outside the file's " +
                                            std::to_string(bytes.size()) + " bytes");
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    return std::vector<unsigned char>(first, first + static_cast<std::ptrdiff_t>(size));
}
} // namespace

Vst3PresetFile readVst3PresetFile(const std::vector<unsigned char>& bytes)
{
    ByteCursor header(bytes, 0, bytes.size(), "", "the file ends inside its header");
    if (!header.startsWith("VST3"))
        header.fail("not a .vstpreset file: it does not start with VST3");
    // Passes the tag and the four bytes after it, so the class id is read from byte 8 and the
    // list's position from byte 40.
    header.skip(8);
    Vst3PresetFile preset;
    const std::vector<unsigned char> digits = header.take(kClassIdDigits);
    preset.classId.assign(digits.begin(), digits.end());
    for (const unsigned char digit : digits)
        if (!std::isxdigit(digit))
            header.failAt(8, "a class id that is not 32 hexadecimal digits");
    const std::uint64_t listAt = offsetField(header);
    if (listAt > bytes.size())
        header.failAt(40,
                      "a chunk list at byte " + std::to_string(listAt) + ", past the file's end");
    ByteCursor list(bytes, static_cast<std::size_t>(listAt), bytes.size(), "",
                    "the file ends inside its chunk list");
    if (!list.startsWith("List"))
        list.fail("no chunk list where the header says (\"List\")");
    list.skip(4);
    const std::uint32_t entries = list.littleEndian(4);
    // Dividing cannot overflow as multiplying could: 50 bytes left hold 2 entries, so a count of 3
    // is refused before the loop.
    if (entries > list.remaining() / kEntryBytes)
        list.failAt(list.offset() - 4,
                    std::to_string(entries) + " entries, more than the chunk list's bytes hold");
    // A flag, not a test for emptiness, so a component state of size 0 still counts as present.
    bool hasComponentState = false;
    for (std::uint32_t entry = 0; entry < entries; ++entry)
    {
        const std::vector<unsigned char> name = list.take(4);
        const std::string id(name.begin(), name.end());
        const std::uint64_t offset = offsetField(list);
        const std::uint64_t size = offsetField(list);
        // Entries with other ids are passed over, and a repeated id replaces the state read
        // before.
        if (id == "Comp")
        {
            preset.componentState = entryBytes(bytes, list, offset, size, id);
            hasComponentState = true;
        }
        else if (id == "Cont")
        {
            preset.controllerState = entryBytes(bytes, list, offset, size, id);
            preset.hasControllerState = true;
        }
    }
    if (!hasComponentState)
        list.fail("no component state (an entry \"Comp\") in the chunk list");
    return preset;
}
