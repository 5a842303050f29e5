#include "lv2/Lv2Instrument.h"

#include <lv2/core/lv2_util.h>
#include <lv2/midi/midi.h>

Lv2Instrument* Lv2Instrument::create(double sampleRate, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*>(lv2_features_data(features, LV2_URID__map));
    if (map == nullptr || !InstrumentBridge::takesSampleRate(sampleRate))
        return nullptr;
    auto* instance = new (std::nothrow) Lv2Instrument(map->map(map->handle, LV2_MIDI__MidiEvent));
    if (instance == nullptr)
        return nullptr;
    instance->instrument.open(static_cast<float>(sampleRate));
    return instance;
}

void Lv2Instrument::destroy(Lv2Instrument* instance)
{
    delete instance;
}

Lv2Instrument::Lv2Instrument(LV2_URID midiEvent) : midiEvent(midiEvent) {}

void Lv2Instrument::connectPort(std::uint32_t port, void* data)
{
    switch (port)
    {
    case kMidiIn:
        midiIn = static_cast<const LV2_Atom_Sequence*>(data);
        break;
    case kLeftOut:
    case kRightOut:
        // The output ports are consecutive, so port 1 fills outputs[0] and port 2 outputs[1].
        outputs[port - kLeftOut] = static_cast<float*>(data);
        break;
    default:
        break;
    }
}

void Lv2Instrument::activate()
{
    const CallGuard::Scope change(guard, CallGuard::Holder::change);
    if (change)
        instrument.switchOn();
}

void Lv2Instrument::deactivate()
{
    const CallGuard::Scope change(guard, CallGuard::Holder::change);
    if (change)
        instrument.switchOff();
}

void Lv2Instrument::run(std::uint32_t sampleCount)
{
    const CallGuard::Scope block(guard, CallGuard::Holder::block);
    if (!block)
        return;
    instrument.beginBlock(outputs[0], outputs[1], sampleCount);
    if (midiIn != nullptr)
        applyEvents(*midiIn);
    instrument.endBlock();
}

// The sizes are the host's: each is checked against the sequence's before anything it covers is
// read, in 64 bits so that no sum wraps.
void Lv2Instrument::applyEvents(const LV2_Atom_Sequence& sequence)
{
    const std::uint64_t size = sequence.atom.size;
    const auto* body = reinterpret_cast<const std::uint8_t*>(&sequence.body);
    std::uint64_t offset = sizeof(LV2_Atom_Sequence_Body);
    while (offset + sizeof(LV2_Atom_Event) <= size)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*>(body + offset);
        const std::uint64_t end = offset + sizeof(LV2_Atom_Event) + event->body.size;
        if (end > size)
            return;
        if (event->body.type == midiEvent)
            instrument.addMidi(event->time.frames,
                               static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&event->body)),
                               event->body.size);
        // Events start at multiples of 8 bytes.
        offset = (end + 7) & ~std::uint64_t{7};
    }
}
