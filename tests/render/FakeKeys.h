// The sound of the tests' fake instruments, whatever their format: every sounding key adds a
// cosine of its pitch at 1/16, counted from the frame its note started, so that a note is heard
// from its first frame at a level a test can work out. The pitch is for 44100 frames a second.
#pragma once

#include <cmath>

namespace fake
{
class Keys
{
public:
    static constexpr int kCount = 128;

    // A note-on (velocity above 0) or a note-off of `key`, 0 to 127.
    void press(int key, bool on)
    {
        sounding[key & 0x7F] = on;
        framesSounded[key & 0x7F] = 0;
    }
    void releaseAll()
    {
        for (int key = 0; key < kCount; ++key)
            press(key, false);
    }
    int soundingCount() const
    {
        int count = 0;
        for (const bool key : sounding)
            count += key ? 1 : 0;
        return count;
    }
    // The next frame's sample.
    double next()
    {
        constexpr double kTwoPi = 6.283185307179586;
        double sum = 0.0;
        for (int key = 0; key < kCount; ++key)
        {
            if (!sounding[key])
                continue;
            const double pitch = 440.0 * std::pow(2.0, (key - 69) / 12.0);
            sum +=
                std::cos(kTwoPi * pitch * static_cast<double>(framesSounded[key]) / 44100.0) / 16.0;
            ++framesSounded[key];
        }
        return sum;
    }

private:
    bool sounding[kCount] = {};
    long long framesSounded[kCount] = {};
};
} // namespace fake
