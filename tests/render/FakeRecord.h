// The record and the empty callbacks that the tests' stand-in plug-ins share: an instrument
// of one program and no parameters, which processes only by replacing.
#pragma once

#include "abi/VstInterface.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fake
{
inline void process(AEffect*, float**, float**, VstInt32) {}
inline void setParameter(AEffect*, VstInt32, float) {}
inline float getParameter(AEffect*, VstInt32)
{
    return 0.0f;
}

inline AEffect instrumentRecord(AEffectDispatcherProc dispatcher,
                                AEffectProcessProc processReplacing, VstInt32 uniqueID,
                                VstInt32 outputs)
{
    AEffect record{};
    record.magic = kEffectMagic;
    record.dispatcher = dispatcher;
    record.process = process;
    record.setParameter = setParameter;
    record.getParameter = getParameter;
    record.processReplacing = processReplacing;
    record.numPrograms = 1;
    record.numOutputs = outputs;
    record.flags = effFlagsCanReplacing | effFlagsIsSynth;
    record.uniqueID = uniqueID;
    return record;
}
} // namespace fake
