// Two renders of the same events compared sample by sample, fed in pieces as they are read:
// where they first differ, how much, and what the difference looks like just after that.
#pragma once

#include <cstdint>

// Whether two renders hold the same sample: NaN in both at one place is the same output, and a
// sample is otherwise compared by value, so that -0.0 and +0.0 (no sound either way) are the same.
bool sameSample(float first, float second);

struct RenderDifference
{
    std::int64_t firstFrame = -1; // -1: every sample is the same
    std::int64_t samples = 0;     // samples that differ, every channel counted
    double largest = 0.0;         // infinite where a sample is not a number in only one render
    double peak = 0.0;            // the larger of the two renders' peaks

    // Over the window that starts at firstFrame, on the samples that differ there: the
    // difference's largest magnitude, its energy, and each render's energy and inner product
    // with the difference.
    struct Window
    {
        double largest = 0.0;
        double differenceEnergy = 0.0;
        double energy[2] = {0.0, 0.0};
        double product[2] = {0.0, 0.0};
    } window;

    bool identical() const { return firstFrame < 0; }
};

class SampleComparison
{
public:
    // Renders of `channels` channels, frames interleaved; the window after the first
    // difference lasts `windowFrames`.
    SampleComparison(int channels, std::int64_t windowFrames);

    // The next `frames` frames of each render.
    void add(const float* first, const float* second, std::int64_t frames);

    const RenderDifference& difference() const { return result; }

private:
    void addDifferent(std::int64_t frame, double first, double second);

    int channels;
    std::int64_t windowFrames;
    std::int64_t nextFrame = 0;
    RenderDifference result;
};
