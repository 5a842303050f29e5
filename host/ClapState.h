// A plug-in's saved state handed back to it, as hosts restore a session: the bytes as the input
// stream its state extension's load reads.
#pragma once

#include "abi/ClapInterface.h"

#include <cstddef>
#include <vector>

// Reads `bytes` front to back, as much as each call asks for while any are left.
class ClapStateStream
{
public:
    explicit ClapStateStream(const std::vector<unsigned char>& bytes);
    ClapStateStream(const ClapStateStream&) = delete;
    ClapStateStream& operator=(const ClapStateStream&) = delete;

    const clap_istream* stream() const { return &record; }

private:
    const std::vector<unsigned char>& bytes;
    std::size_t position = 0;
    clap_istream record;
};
