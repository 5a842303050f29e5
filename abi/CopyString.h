// The two ways a string reaches a host: every string a plug-in hands a host goes through one of
// these, bounded by the buffer or field it fills and always terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies `text` into a host buffer of `size` bytes:
// - cut to size - 1 characters and one terminator, and not a byte more;
// - a null buffer, or a size of 0 or less, is left alone;
// - `text` is never null.
// For the VST 2.4 and CLAP buffers, whose rest is the host's.
inline void copyHostString(char* destination, const char* text, std::int32_t size)
{
    if (destination == nullptr || size <= 0)
        return;
    std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(size - 1))
        length = static_cast<std::size_t>(size - 1);
    std::memcpy(destination, text, length);
    destination[length] = '\0';
}

// Copies `text` into a fixed field of the VST3 records:
// - in the field's own character type (8-bit, or UTF-16 for the unicode fields, where the ASCII
//   text is widened character by character);
// - cut to N - 1 characters, and the rest of the field zeroed.
template <typename Char, std::size_t N> void copyText(Char (&field)[N], const char* text)
{
    std::size_t i = 0;
    for (; i + 1 < N && text[i] != '\0'; ++i)
        field[i] = static_cast<Char>(static_cast<unsigned char>(text[i]));
    for (; i < N; ++i)
        field[i] = 0;
}
