// Every string the VST3 build hands a host goes through copyText: bounded by the field it fills
// and always terminated, in the field's own character type (8-bit, or UTF-16 for the unicode
// fields, where the ASCII text is widened character by character).
#pragma once

#include <cstddef>

template <typename Char, std::size_t N> void copyText(Char (&field)[N], const char* text)
{
    std::size_t i = 0;
    for (; i + 1 < N && text[i] != '\0'; ++i)
        field[i] = static_cast<Char>(static_cast<unsigned char>(text[i]));
    for (; i < N; ++i)
        field[i] = 0;
}
