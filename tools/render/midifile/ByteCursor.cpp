/*
 * Shared wording for the offsets in cursor errors and reader repairs.
 */
#include "tools/render/midifile/ByteCursor.h"

std::string atByte(const std::string& problem, std::size_t offset)
{
    return problem + " (byte " + std::to_string(offset) + ")";
}
