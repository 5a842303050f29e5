#include "vst/AudioEffect.h"

namespace
{
// The host calls these C-style functions through the AEffect record; each finds its object in
// `object`, the field a plug-in keeps for itself (hosts write resvd1, resvd2 and user).
AudioEffect* toEffect(AEffect* effect)
{
    return static_cast<AudioEffect*>(effect->object);
}

VstIntPtr dispatchEffect(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                         void* ptr, float opt)
{
    return toEffect(effect)->dispatcher(opcode, index, value, ptr, opt);
}

// The accumulating process of VST 1 is deprecated: a 2.4 host never relies on it, and a host
// that calls it anyway finds its buffers as they were.
void processAccumulatingEffect(AEffect*, float**, float**, VstInt32) {}

void processReplacingEffect(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    toEffect(effect)->processReplacing(inputs, outputs, sampleFrames);
}

void processDoubleReplacingEffect(AEffect* effect, double** inputs, double** outputs,
                                  VstInt32 sampleFrames)
{
    toEffect(effect)->processDoubleReplacing(inputs, outputs, sampleFrames);
}

void setParameterEffect(AEffect* effect, VstInt32 index, float value)
{
    toEffect(effect)->setParameter(index, value);
}

float getParameterEffect(AEffect* effect, VstInt32 index)
{
    return toEffect(effect)->getParameter(index);
}
} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), cEffect{}
{
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processAccumulatingEffect;
    cEffect.setParameter = setParameterEffect;
    cEffect.getParameter = getParameterEffect;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEffect;
    cEffect.processDoubleReplacing = processDoubleReplacingEffect;
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}
