// AudioEffectX: the VST 2 extensions of AudioEffect (events, category, capabilities) and the
// one table that answers every host request.
#pragma once

#include "vst/AudioEffect.h"

class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    // Every host request, answered in one place. A request not named there answers 0 and
    // touches none of its arguments; requests may come before effOpen.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    // A synth asks the host for MIDI each time it is switched on.
    void resume() override;

    // The events of the block about to be processed, on the processing thread before
    // processReplacing, and only for blocks that have events; the same rules as for
    // processReplacing apply. The list is the host's and only valid during the call: copy what
    // you keep. Returns 1 when the events were taken; this base takes none and answers 0.
    virtual VstInt32 processEvents(VstEvents*) { return 0; }

    // kPlugCategSynth for a synth, otherwise unknown.
    virtual VstInt32 getPlugCategory();
    // Each answers false and leaves the host's buffer untouched unless a plug-in names itself.
    virtual bool getEffectName(char*) { return false; }
    virtual bool getVendorString(char*) { return false; }
    virtual bool getProductString(char*) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    // 1 yes, -1 no, 0 don't know.
    virtual VstInt32 canDo(char*) { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }

    // --- Declarations and requests to the host.
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    // Asks the host to deliver MIDI; `filter` 1 means all MIDI.
    void wantEvents(VstInt32 filter = 1);
};
