// Quelbor: an eight-voice sine instrument. Each note-on starts a sine at the note's
// equal-tempered pitch on a free voice and the matching note-off stops it; the voices are
// mixed at one eighth each into both outputs, every MIDI message applied at its own frame.
//
// Threading: processEvents, processReplacing, renderVoices and the note handlers run on the
// host's processing thread. None of them allocates, locks, throws or calls the system: the
// queue and the voices are fixed storage inside the object.
#pragma once

#include "midi/CMidiMsg.h"
#include "synth/Voice.h"
#include "vst/AudioEffectX.h"

class Quelbor : public AudioEffectX, public CMidiMsg
{
public:
    static constexpr int32 kMaxVoices = 8;
    // processEvents keeps the first kMaxEventsPerCall MIDI events of a list: a host with more for
    // one block hands them over in several calls, each followed by the frames up to the next.
    static constexpr int32 kMaxEventsPerCall = kQueueCapacity;
    static constexpr VstInt32 kUniqueId = fourCharCode('Q', 'L', 'B', 'R');

    explicit Quelbor(audioMasterCallback audioMaster);
    ~Quelbor() override = default;

    // Replaces the queue with the list's MIDI events, at most kQueueCapacity; other event
    // types are skipped. A null list counts as an empty one. Always returns 1.
    VstInt32 processEvents(VstEvents* events) override;

    // Renders `sampleFrames` frames into outputs[0] and outputs[1], applying each queued
    // message at its offset:
    // - an offset outside the block is taken as its nearest edge;
    // - a negative sampleFrames is 0;
    // - no frame outside the block is written;
    // - inputs[0] and inputs[1] are taken, but their samples are never read: they may be the
    //   outputs.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    // 1 to "receiveVstEvents" and "receiveVstMidiEvent": some hosts route MIDI only to a plug-in
    // that says it takes it. 0 ("don't know") to every other string and to a null one.
    VstInt32 canDo(char* capability) override;

    // Voice allocation: a note-on takes the lowest-numbered free voice and, with all eight
    // sounding, is dropped (no voice is stolen); a note-off returns the lowest-numbered voice
    // sounding that note to its built state. Channel and velocity play no part.
    void onNoteOn(uint8 channel, uint8 note, uint8 velocity) override;
    void onNoteOff(uint8 channel, uint8 note, uint8 velocity) override;

    // Renders `frames` frames of the voice bank into out0 and out1 and advances every voice's
    // counter by `frames`; nothing happens for `frames` <= 0. in0 and in1 are not read.
    virtual void renderVoices(float* in0, float* in1, float* out0, float* out1, int32 frames);

protected:
    Voice voices[kMaxVoices];
};
