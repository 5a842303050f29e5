/*
 * Turns linear magnitudes into decibel text with one decimal; both public functions share one
 * helper, which gives "-inf" for a ratio of zero or less.
 */
#include "tools/render/compare/Levels.h"

#include <cmath>
#include <cstdio>

namespace
{
std::string decibels(double ratio, const char* unit)
{
    if (ratio <= 0.0)
        return std::string("-inf ") + unit;
    char text[48];
    std::snprintf(text, sizeof text, "%.1f %s", 20.0 * std::log10(ratio), unit);
    return text;
}
} // namespace

std::string dbfs(double magnitude)
{
    return decibels(magnitude, "dBFS");
}

std::string decibelsAgainst(double magnitude, double reference)
{
    // A reference of zero also reads "-inf dB", without a division by zero.
    return decibels(reference > 0.0 ? magnitude / reference : 0.0, "dB");
}
