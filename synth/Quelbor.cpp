#include "synth/Quelbor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr VstInt32 kNumPrograms = 1;
constexpr VstInt32 kNumParams = 0;
constexpr VstInt32 kNumChannels = 2;

// The oscillator arithmetic is part of the output's contract: which steps are single and which
// double precision, their order and this single-precision 2 pi all decide the exact bits.
constexpr float kTwoPi = 6.2831855f;
constexpr float kVoiceGain = 0.125f; // one eighth per voice keeps eight sines within -1 ... +1

float noteFrequency(int32 note)
{
    return static_cast<float>(440.0 * std::pow(2.0, (note - 69.0) / 12.0));
}

// Pitch and sine are computed afresh at every frame. A frequency cached at note-on would give the
// same bits; the per-frame arithmetic is kept as written because the benchmarks measure it against
// the bare loop (bench/BareLoop.cpp), which does the same sounding-voice work with nothing around
// it.
float voiceSample(const Voice& voice)
{
    const float frequency = noteFrequency(voice.note);
    const double phase = static_cast<double>(frequency) * kTwoPi * voice.counter / voice.sampleRate;
    return static_cast<float>(std::sin(phase));
}
} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    return new (std::nothrow) Quelbor(audioMaster);
}

Quelbor::Quelbor(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams)
{
    isSynth();
    canProcessReplacing();
    setNumInputs(kNumChannels);
    setNumOutputs(kNumChannels);
    setUniqueID(kUniqueId);
}

VstInt32 Quelbor::canDo(char* capability)
{
    if (capability == nullptr)
        return 0;
    const bool takesMidi = std::strcmp(capability, "receiveVstEvents") == 0 ||
                           std::strcmp(capability, "receiveVstMidiEvent") == 0;
    return takesMidi ? 1 : 0;
}

VstInt32 Quelbor::processEvents(VstEvents* events)
{
    clear();
    if (events == nullptr)
        return 1;
    // The list is longer than its declared array; walk it through a plain pointer.
    VstEvent* const* list = events->events;
    for (VstInt32 i = 0; i < events->numEvents; ++i)
    {
        if (list[i]->type != kVstMidiType)
            continue;
        if (pushVstMidiEvent(reinterpret_cast<const VstMidiEvent*>(list[i])) == 0)
            break;
    }
    return 1;
}

void Quelbor::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    const int32 frames = std::max(sampleFrames, 0);
    float* in0 = inputs[0];
    float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    int32 done = 0;
    // Several messages may share a frame: each is applied with nothing rendered in between.
    // An offset earlier than one already applied gives a negative span, which renders nothing
    // and steps the pointers back, so later spans overwrite those frames.
    while (getCount() > 0)
    {
        const int32 offset = std::clamp(peekDeltaFrames(), 0, frames);
        const int32 span = offset - done;
        renderVoices(in0, in1, out0, out1, span);
        dispatchNext();
        in0 += span;
        in1 += span;
        out0 += span;
        out1 += span;
        done += span;
    }
    renderVoices(in0, in1, out0, out1, frames - done);
}

void Quelbor::onNoteOn(uint8, uint8 note, uint8)
{
    for (Voice& voice : voices)
    {
        if (voice.active == 0)
        {
            voice.active = 1;
            voice.note = note;
            return;
        }
    }
}

void Quelbor::onNoteOff(uint8, uint8 note, uint8)
{
    for (Voice& voice : voices)
    {
        if (voice.active == 1 && voice.note == note)
        {
            voice = Voice{};
            return;
        }
    }
}

void Quelbor::renderVoices(float*, float*, float* out0, float* out1, int32 frames)
{
    for (int32 i = 0; i < frames; ++i)
    {
        float sum = 0.0f;
        for (Voice& voice : voices)
        {
            // A silent voice is skipped, which gives the bits that adding its +0.0 would: +0 + x
            // is x for every x but -0, and the sum is never -0, since it starts at +0 and a sum
            // is -0 only when both its terms are.
            if (voice.active == 1)
                sum = voiceSample(voice) + sum;
            voice.counter += 1.0;
        }
        const float mixed = sum * kVoiceGain;
        out0[i] = mixed;
        out1[i] = mixed;
    }
}
