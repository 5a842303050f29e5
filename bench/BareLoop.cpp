#include "bench/BareLoop.h"

#include "tests/support/ExpectedSine.h"

// Each sample is the tests' oracle's, inlined here like the instrument's own arithmetic, so the
// samples are the instrument's bit for bit and the instructions are only those it needs. The mix
// adds the sounding voices alone: expectedFrame's eight entries would count the silent voices'
// additions, which the limit leaves out.
void renderBareVoices(BareVoice* voices, int32 count, float* out0, float* out1, int32 frames)
{
    for (int32 i = 0; i < frames; ++i)
    {
        float sum = 0.0f;
        for (int32 v = 0; v < count; ++v)
        {
            BareVoice& voice = voices[v];
            sum = expectedVoiceSample(voice.note, voice.counter) + sum;
            voice.counter += 1.0;
        }
        const float mixed = sum * 0.125f;
        out0[i] = mixed;
        out1[i] = mixed;
    }
}
