#include "lv2/Lv2Instrument.h"

#include <lv2/atom/util.h>
#include <lv2/core/lv2_util.h>
#include <lv2/midi/midi.h>

Lv2Instrument* Lv2Instrument::create(double sampleRate, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*>(lv2_features_data(features, LV2_URID__map));
    if (map == nullptr)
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
        outputs[port - kLeftOut] = static_cast<float*>(data);
        break;
    default:
        break;
    }
}

void Lv2Instrument::activate()
{
    instrument.switchOn();
}

void Lv2Instrument::deactivate()
{
    instrument.switchOff();
}

void Lv2Instrument::run(std::uint32_t sampleCount)
{
    instrument.beginBlock(outputs[0], outputs[1], sampleCount);
    if (midiIn != nullptr)
    {
        LV2_ATOM_SEQUENCE_FOREACH(midiIn, event)
        {
            if (event->body.type == midiEvent)
                instrument.addMidi(
                    event->time.frames,
                    static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&event->body)),
                    event->body.size);
        }
    }
    instrument.endBlock();
}
