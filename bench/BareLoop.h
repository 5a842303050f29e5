// The limit the instrument is measured against: its per-frame oscillator arithmetic for the
// sounding voices alone, with no queue, no dispatch and no silent voices around it.
#pragma once

#include "base/IntTypes.h"

struct BareVoice
{
    int32 note;
    double counter; // frames since the note started
};

// Writes `frames` frames of the mix of `count` voices into out0 and out1 and advances their
// counters, computing every sample exactly as the instrument does.
void renderBareVoices(BareVoice* voices, int32 count, float* out0, float* out1, int32 frames);
