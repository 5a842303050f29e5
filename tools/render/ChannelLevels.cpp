/*
 * Keeps a running peak and sum of squares for each channel, so a render can be measured block by
 * block without storing its samples.
 */
#include "tools/render/ChannelLevels.h"

#include <algorithm>
#include <cmath>

ChannelLevels::ChannelLevels(int channels)
    : peaks(static_cast<std::size_t>(channels), 0.0),
      sumsOfSquares(static_cast<std::size_t>(channels), 0.0)
{
}

void ChannelLevels::add(const float* const* channels, int count)
{
    for (std::size_t channel = 0; channel < peaks.size(); ++channel)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            // Widened to double before squaring, which keeps rounding small over long sums.
            const double sample = channels[channel][frame];
            peaks[channel] = std::max(peaks[channel], std::fabs(sample));
            sumsOfSquares[channel] += sample * sample;
        }
    }
    // Counted once per call, not once per channel, since the channels share their frames.
    frames += count;
}

double ChannelLevels::rms(int channel) const
{
    // Avoids 0 / 0, which would give NaN.
    if (frames == 0)
        return 0.0;
    return std::sqrt(sumsOfSquares[static_cast<std::size_t>(channel)] /
                     static_cast<double>(frames));
}
