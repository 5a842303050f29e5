// Integer types named by sign and width, used throughout the instrument.
#pragma once

#include <cstdint>

using int32 = std::int32_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
