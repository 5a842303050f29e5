// The pitch of rendered audio, measured from the samples alone.
#pragma once

#include <cstddef>
#include <vector>

// The frequency in Hz of a steady periodic signal: the number of whole periods between its first
// and last rising zero crossings over the time between them. Each crossing is placed between its
// two samples by linear interpolation, which for a sine of many samples per period is exact to far
// below a thousandth of a frame. Answers 0 when the signal crosses zero upwards less than twice.
inline double measuredFrequency(const std::vector<float>& samples, double sampleRate)
{
    double firstCrossing = 0.0;
    double lastCrossing = 0.0;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
    {
        const double before = samples[i - 1];
        const double after = samples[i];
        if (before >= 0.0 || after < 0.0)
            continue;
        lastCrossing = static_cast<double>(i - 1) + before / (before - after);
        if (crossings == 0)
            firstCrossing = lastCrossing;
        ++crossings;
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) / (lastCrossing - firstCrossing) * sampleRate;
}
