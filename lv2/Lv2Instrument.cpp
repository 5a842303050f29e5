#include "lv2/Lv2Instrument.h"

#include "vst/AudioEffect.h"

#include <lv2/atom/util.h>
#include <lv2/core/lv2_util.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace
{
// The longest part one processReplacing call renders: its frame count is a signed 32-bit
// number, and LV2's is unsigned.
constexpr std::int64_t kMaxPartFrames = std::numeric_limits<VstInt32>::max();

// MIDI messages of up to this many bytes fit a VST MIDI event; longer ones are system exclusive.
constexpr std::uint32_t kMaxMidiBytes = 3;

// The instrument asks its host for MIDI when switched on and may ask which version it speaks;
// nothing else is needed from this side, so every other request answers 0.
VstIntPtr answerInstrument(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
}
} // namespace

Lv2Instrument* Lv2Instrument::create(double sampleRate, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*>(lv2_features_data(features, LV2_URID__map));
    if (map == nullptr)
        return nullptr;
    const float rate = static_cast<float>(sampleRate);
    AEffect* effect = openInstrument(rate);
    if (effect == nullptr)
        return nullptr;
    // On the C heap, as the instrument itself is: a nothrow operator new of the C++ runtime would
    // bring its exception machinery into the binary.
    void* memory = std::malloc(sizeof(Lv2Instrument));
    if (memory == nullptr)
    {
        closeInstrument(effect);
        return nullptr;
    }
    return new (memory) Lv2Instrument(effect, map->map(map->handle, LV2_MIDI__MidiEvent), rate);
}

void Lv2Instrument::destroy(Lv2Instrument* instance)
{
    if (instance == nullptr)
        return;
    instance->~Lv2Instrument();
    std::free(instance);
}

Lv2Instrument::Lv2Instrument(AEffect* effect, LV2_URID midiEvent, float sampleRate)
    : effect(effect), midiEvent(midiEvent), sampleRate(sampleRate), part{}
{
    static_assert(offsetof(EventPart, morePointers) == offsetof(EventPart, list) +
                                                           offsetof(VstEvents, events) +
                                                           2 * sizeof(VstEvent*),
                  "the list's pointers must follow its header without a gap");
    // The list points at its records once and for all; run() only fills them in.
    VstEvent** pointers = part.list.events;
    for (int i = 0; i < kEventsPerPart; ++i)
    {
        part.records[i].type = kVstMidiType;
        part.records[i].byteSize = sizeof(VstMidiEvent);
        pointers[i] = reinterpret_cast<VstEvent*>(&part.records[i]);
    }
}

Lv2Instrument::~Lv2Instrument()
{
    closeInstrument(effect);
}

// The order a VST 2.4 host uses before switching an instance on. LV2 tells no largest block
// without a feature this plug-in does not require, and the instrument needs none, so the block
// size keeps its default.
AEffect* Lv2Instrument::openInstrument(float sampleRate)
{
    AudioEffect* instrument = createEffectInstance(answerInstrument);
    if (instrument == nullptr)
        return nullptr;
    AEffect* effect = instrument->getAeffect();
    dispatch(effect, effOpen);
    dispatch(effect, effSetSampleRate, 0, nullptr, sampleRate);
    return effect;
}

void Lv2Instrument::closeInstrument(AEffect* effect)
{
    dispatch(effect, effClose);
}

void Lv2Instrument::connectPort(std::uint32_t port, void* data)
{
    switch (port)
    {
    case kMidiIn:
        midiIn = static_cast<const LV2_Atom_Sequence*>(data);
        break;
    case kLeftOut:
    case kRightOut:
        outputs[port - kLeftOut] = static_cast<float*>(data);
        break;
    default:
        break;
    }
}

void Lv2Instrument::activate()
{
    // A fresh instrument is the state of a new instance. Should none be had, the old one goes
    // on, voices and all, rather than leaving the instance without one.
    if (switchedOnBefore)
    {
        if (AEffect* fresh = openInstrument(sampleRate))
        {
            closeInstrument(effect);
            effect = fresh;
        }
    }
    switchedOnBefore = true;
    dispatch(effect, effMainsChanged, 1);
    dispatch(effect, effStartProcess);
}

void Lv2Instrument::deactivate()
{
    dispatch(effect, effStopProcess);
    dispatch(effect, effMainsChanged, 0);
}

void Lv2Instrument::run(std::uint32_t sampleCount)
{
    partStart = 0;
    part.list.numEvents = 0;
    const std::int64_t end = sampleCount;
    std::int64_t frame = 0;
    if (midiIn != nullptr)
    {
        LV2_ATOM_SEQUENCE_FOREACH(midiIn, event)
        {
            const std::uint32_t size = event->body.size;
            const auto* bytes = static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
            if (event->body.type != midiEvent || size == 0 || size > kMaxMidiBytes ||
                bytes[0] == LV2_MIDI_MSG_SYSTEM_EXCLUSIVE)
                continue;
            frame = std::clamp<std::int64_t>(event->time.frames, frame, end);
            // The instrument takes a limited number of events per call, at offsets it can
            // count: a part that has either limit ends where this event begins the next one.
            if (part.list.numEvents == kEventsPerPart || frame - partStart > kMaxPartFrames)
                renderPartUntil(frame);
            queue(frame - partStart, bytes, size);
        }
    }
    renderPartUntil(end);
}

void Lv2Instrument::queue(std::int64_t offset, const std::uint8_t* bytes, std::uint32_t size)
{
    VstMidiEvent& record = part.records[part.list.numEvents++];
    record.deltaFrames = static_cast<VstInt32>(offset);
    for (std::uint32_t i = 0; i < kMaxMidiBytes; ++i)
        record.midiData[i] = static_cast<char>(i < size ? bytes[i] : 0);
}

// Always one processReplacing at least, so that events of a part of no frames are applied.
void Lv2Instrument::renderPartUntil(std::int64_t end)
{
    if (part.list.numEvents > 0)
        dispatch(effect, effProcessEvents, 0, &part.list);
    part.list.numEvents = 0;
    do
    {
        const std::int64_t frames = std::min(end - partStart, kMaxPartFrames);
        float* partOutputs[2] = {outputs[0] + partStart, outputs[1] + partStart};
        effect->processReplacing(effect, partOutputs, partOutputs, static_cast<VstInt32>(frames));
        partStart += frames;
    } while (partStart < end);
}
