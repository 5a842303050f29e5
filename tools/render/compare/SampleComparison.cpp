/*
 * Walks two interleaved renders in step, keeping their common peak and passing each differing
 * sample to addDifferent, which updates the totals and the window sums. The frame position and the
 * result last between calls, so pieces must be added in order and without gaps.
 */
#include "tools/render/compare/SampleComparison.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool sameSample(float first, float second)
{
    return first == second || (std::isnan(first) && std::isnan(second));
}

namespace
{
double magnitude(double sample)
{
    // Infinity and NaN count as 0, or one such sample would spoil the peak.
    return std::isfinite(sample) ? std::fabs(sample) : 0.0;
}
} // namespace

SampleComparison::SampleComparison(int channels, std::int64_t windowFrames)
    : channels(channels), windowFrames(windowFrames)
{
}

void SampleComparison::add(const float* first, const float* second, std::int64_t frames)
{
    for (std::int64_t frame = 0; frame < frames; ++frame, ++nextFrame)
    {
        for (int channel = 0; channel < channels; ++channel, ++first, ++second)
        {
            result.peak = std::max({result.peak, magnitude(*first), magnitude(*second)});
            if (!sameSample(*first, *second))
                addDifferent(nextFrame, *first, *second);
        }
    }
}

void SampleComparison::addDifferent(std::int64_t frame, double first, double second)
{
    // Must come first: the window test below counts from this frame.
    if (result.identical())
        result.firstFrame = frame;
    ++result.samples;
    double difference = std::fabs(first - second);
    // std::max would pass over a NaN, so it becomes infinity.
    if (std::isnan(difference))
        difference = std::numeric_limits<double>::infinity();
    result.largest = std::max(result.largest, difference);

    // From firstFrame 100, a window of 50 covers frames 100 to 149. Differences that are not
    // finite stay out of the sums, which they would ruin.
    if (frame >= result.firstFrame + windowFrames || !std::isfinite(difference))
        return;
    RenderDifference::Window& window = result.window;
    const double signedDifference = first - second;
    window.largest = std::max(window.largest, difference);
    window.differenceEnergy += signedDifference * signedDifference;
    window.energy[0] += first * first;
    window.energy[1] += second * second;
    window.product[0] += signedDifference * first;
    window.product[1] += signedDifference * second;
}
