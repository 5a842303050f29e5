// The sample formats of the WAV files quelbor-render writes.
#pragma once

enum class SampleFormat
{
    Float32, // 32-bit float, the plug-in's samples exactly
    Pcm16,   // 16-bit integer; samples beyond -1 ... +1 are clipped
    Pcm24,   // 24-bit integer; the same
};
