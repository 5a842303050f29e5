#include "vst/AudioEffectX.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms,
                           VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose: // -> 1; the object is gone and the host never touches the record again
        close();
        delete this;
        return 1;
    case effSetProgram: // value = program; one out of range is ignored
        if (value >= 0 && value < cEffect.numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram: // -> current program
        return getProgram();
    case effSetProgramName: // ptr = name in
        setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName: // ptr = char[kVstMaxProgNameLen] out
        getProgramName(static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate: // opt = frames per second
        setSampleRate(opt);
        return 0;
    case effSetBlockSize: // value = largest sampleFrames to come
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged: // value = 1 on, 0 off
        if (value != 0)
            resume();
        else
            suspend();
        return 0;
    case effProcessEvents: // ptr = VstEvents* for the next block -> 1 when taken
        return processEvents(static_cast<VstEvents*>(ptr));
    case effGetPlugCategory: // -> VstPlugCategory
        return getPlugCategory();
    case effGetEffectName: // ptr = char[kVstMaxEffectNameLen] out -> 1 when written
        return getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString: // ptr = char[kVstMaxVendorStrLen] out -> 1 when written
        return getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString: // ptr = char[kVstMaxProductStrLen] out -> 1 when written
        return getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion: // -> version number
        return getVendorVersion();
    case effCanDo: // ptr = capability string -> 1 yes, -1 no, 0 don't know
        return canDo(static_cast<char*>(ptr));
    case effGetVstVersion: // -> kVstVersion
        return getVstVersion();
    default: // unknown, deprecated, or nothing to say
        return 0;
    }
}

void AudioEffectX::resume()
{
    if (hasFlag(effFlagsIsSynth))
        wantEvents(1);
}

VstInt32 AudioEffectX::getPlugCategory()
{
    return hasFlag(effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

void AudioEffectX::wantEvents(VstInt32 filter)
{
    if (audioMaster != nullptr)
        audioMaster(&cEffect, audioMasterWantMidi, 0, filter, nullptr, 0.0f);
}
