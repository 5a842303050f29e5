#include "bench/BareLoop.h"

#include <cmath>

void renderBareVoices(BareVoice* voices, int32 count, float* out0, float* out1, int32 frames)
{
    for (int32 i = 0; i < frames; ++i)
    {
        float sum = 0.0f;
        for (int32 v = 0; v < count; ++v)
        {
            BareVoice& voice = voices[v];
            const float frequency =
                static_cast<float>(440.0 * std::pow(2.0, (voice.note - 69.0) / 12.0));
            const double phase = static_cast<double>(frequency) * static_cast<double>(6.2831855f) *
                                 voice.counter / static_cast<double>(44100.0f);
            sum = static_cast<float>(std::sin(phase)) + sum;
            voice.counter += 1.0;
        }
        const float mixed = sum * 0.125f;
        out0[i] = mixed;
        out1[i] = mixed;
    }
}
