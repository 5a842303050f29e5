// The library's entry: lv2_descriptor, the one symbol LV2 hosts look up, and the descriptor's
// functions, each handing the call to the instance.
#include "lv2/Lv2Instrument.h"

namespace
{
Lv2Instrument* toInstrument(LV2_Handle instance)
{
    return static_cast<Lv2Instrument*>(instance);
}

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
    return Lv2Instrument::create(sampleRate, features);
}

void connectPort(LV2_Handle instance, std::uint32_t port, void* data)
{
    toInstrument(instance)->connectPort(port, data);
}

void activate(LV2_Handle instance)
{
    toInstrument(instance)->activate();
}

void run(LV2_Handle instance, std::uint32_t sampleCount)
{
    toInstrument(instance)->run(sampleCount);
}

void deactivate(LV2_Handle instance)
{
    toInstrument(instance)->deactivate();
}

void cleanup(LV2_Handle instance)
{
    Lv2Instrument::destroy(toInstrument(instance));
}

// No extension is offered, which a null extension_data says.
const LV2_Descriptor descriptor = {
    QUELBOR_LV2_URI, instantiate, connectPort, activate, run, deactivate, cleanup, nullptr,
};
} // namespace

// LV2_SYMBOL_EXPORT gives the symbol C linkage and default visibility.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
