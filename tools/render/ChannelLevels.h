// The peak and RMS level of every channel of a render, gathered block by block.
#pragma once

#include <cstdint>
#include <vector>

class ChannelLevels
{
public:
    explicit ChannelLevels(int channels);

    void add(const float* const* channels, int frames);

    int channels() const { return static_cast<int>(peaks.size()); }
    // Largest magnitude of the channel's samples; 0 before any frame.
    double peak(int channel) const { return peaks[static_cast<std::size_t>(channel)]; }
    // Square root of the mean square over every frame added; 0 before any frame.
    double rms(int channel) const;

private:
    std::vector<double> peaks;
    std::vector<double> sumsOfSquares;
    std::int64_t frames = 0;
};
