#include "bridge/InstrumentBridge.h"

#include "vst/AudioEffect.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

namespace
{
// The instrument asks its host for MIDI when switched on and may ask which version it speaks;
// nothing else is needed from this side, so every other request answers 0.
VstIntPtr answerInstrument(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The global placement form: AudioEffect's own operator new, which takes the C heap, hides it.
AudioEffect* buildQuelbor(void* storage, audioMasterCallback audioMaster)
{
    return ::new (storage) Quelbor(audioMaster);
}
} // namespace

InstrumentBridge::InstrumentBridge() : part{}
{
    static_assert(offsetof(EventPart, morePointers) == offsetof(EventPart, list) +
                                                           offsetof(VstEvents, events) +
                                                           2 * sizeof(VstEvent*),
                  "the list's pointers must follow its header without a gap");
    // The list points at its records once and for all; a block only fills them in.
    VstEvent** pointers = part.list.events;
    for (int i = 0; i < kEventsPerCall; ++i)
    {
        part.records[i].type = kVstMidiType;
        part.records[i].byteSize = sizeof(VstMidiEvent);
        pointers[i] = reinterpret_cast<VstEvent*>(&part.records[i]);
    }
}

InstrumentBridge::~InstrumentBridge()
{
    if (built != nullptr)
        destroy();
}

void InstrumentBridge::open(float sampleRate, Factory instrumentFactory)
{
    factory = instrumentFactory != nullptr ? instrumentFactory : buildQuelbor;
    rate = sampleRate;
    build();
}

void InstrumentBridge::setSampleRate(float sampleRate)
{
    rate = sampleRate;
    dispatch(effSetSampleRate, 0, nullptr, sampleRate);
}

void InstrumentBridge::switchOn()
{
    if (switchedOnBefore)
        reset();
    switchedOnBefore = true;
    switchedOn = true;
    dispatch(effMainsChanged, 1);
    dispatch(effStartProcess);
}

void InstrumentBridge::switchOff()
{
    switchedOn = false;
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0);
}

void InstrumentBridge::reset()
{
    destroy();
    build();
    if (switchedOn)
    {
        dispatch(effMainsChanged, 1);
        dispatch(effStartProcess);
    }
}

// The order a VST 2.4 host uses before switching an instance on. No format tells the largest
// block before processing starts, and the instrument needs none, so the block size keeps its
// default.
void InstrumentBridge::build()
{
    built = factory(storage, answerInstrument);
    instrument = built->getAeffect();
    dispatch(effOpen);
    setSampleRate(rate);
}

// What effClose does, but for the delete, which would hand the bridge's storage to the heap.
void InstrumentBridge::destroy()
{
    built->close();
    built->~AudioEffect();
    built = nullptr;
    instrument = nullptr;
}

void InstrumentBridge::beginBlock(float* left, float* right, std::int64_t frames)
{
    outputs[0] = left;
    outputs[1] = right;
    blockEnd = left != nullptr && right != nullptr ? std::max<std::int64_t>(frames, 0) : 0;
    partStart = 0;
    partFrameLimit = kMaxPartFrames;
    lastFrame = 0;
    nextRecord = part.records;
}

void InstrumentBridge::endBlock()
{
    renderPartUntil(blockEnd);
}

VstIntPtr InstrumentBridge::dispatch(VstInt32 opcode, VstIntPtr value, void* ptr, float opt)
{
    return instrument->dispatcher(instrument, opcode, 0, value, ptr, opt);
}

void InstrumentBridge::endPartAtLastFrame()
{
    do
        renderPartUntil(lastFrame);
    while (nextRecord == std::end(part.records));
}

// Always one processReplacing at least, so that the events of a part of no frames are applied.
void InstrumentBridge::renderPartUntil(std::int64_t end)
{
    part.list.numEvents = static_cast<VstInt32>(nextRecord - part.records);
    if (part.list.numEvents > 0)
        dispatch(effProcessEvents, 0, &part.list);
    nextRecord = part.records;
    do
    {
        const std::int64_t frames = std::clamp<std::int64_t>(end - partStart, 0, kMaxPartFrames);
        float* partOutputs[2] = {outputs[0] + partStart, outputs[1] + partStart};
        instrument->processReplacing(instrument, partOutputs, partOutputs,
                                     static_cast<VstInt32>(frames));
        partStart += frames;
        partFrameLimit = partStart + kMaxPartFrames;
    } while (partStart < end);
}
