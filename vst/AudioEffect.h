// AudioEffect: the base of every plug-in object. It owns the AEffect record handed to the host,
// routes the record's function pointers to virtual operations, and keeps what the host tells
// it (sample rate, block size, current program).
#pragma once

#include "abi/CopyString.h"
#include "abi/VstInterface.h"
#include "base/CHeapObject.h"

class AudioEffect;

// Each plug-in defines this factory, which the exported entry calls: a new object for the host,
// or null when none could be made. It must not throw.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

class AudioEffect : public CHeapObject
{
public:
    // Defaults: 1 input, 2 outputs, replacing processing, version 1, program 0, 44100 Hz,
    // 1024 frames.
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect() = default;

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Answers one host request; see AudioEffectX for the table of requests.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt) = 0;

    // --- Lifecycle, on the host's main thread. A bridge's reset also ends the object and builds
    // it again on the processing thread, calling close, the destructor, the constructor and
    // open there: in a plug-in a bridge holds, none of them may allocate, lock or call the
    // system.
    virtual void open() {}
    // Called on effClose, just before the object deletes itself; a bridge that built the object
    // in storage of its own calls it before the destructor.
    virtual void close() {}
    // The host switches processing off; no processing call follows until resume().
    virtual void suspend() {}
    // The host switches processing on.
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    // The largest sampleFrames the host will pass.
    virtual void setBlockSize(VstInt32 frames) { blockSize = frames; }

    // --- Processing, on the host's processing thread: nothing here may allocate, lock, throw
    // or call the system.
    // Overwrites `sampleFrames` frames of every output; inputs and outputs may be the same
    // buffers.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    // Offered only with effFlagsCanDoubleReplacing; leaves the buffers as they are.
    virtual void processDoubleReplacing(double**, double**, VstInt32) {}

    // --- Programs and parameters.
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char*) {}
    // Writes the current program's name into a buffer of kVstMaxProgNameLen bytes.
    virtual void getProgramName(char* name) { copyHostString(name, "", kVstMaxProgNameLen); }
    virtual void setParameter(VstInt32, float) {}
    virtual float getParameter(VstInt32) { return 0.0f; }

    // --- Declarations, made in a derived constructor.
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }

    AEffect* getAeffect() { return &cEffect; }
    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }

protected:
    void setFlag(VstInt32 flag, bool state);
    bool hasFlag(VstInt32 flag) const { return (cEffect.flags & flag) != 0; }

    audioMasterCallback audioMaster;
    AEffect cEffect;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 curProgram = 0;
};
