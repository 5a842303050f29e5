// A small LV2 instrument that declares a latency of 100 frames on its latency port, which it
// writes in every run, as LV2 plug-ins report it; its outputs stay silent.
#include <lv2/core/lv2.h>

#include <cstdint>
#include <initializer_list>

namespace
{
constexpr float kLatency = 100.0f;

enum Port : std::uint32_t
{
    kEvents = 0,
    kLeft = 1,
    kRight = 2,
    kLatencyPort = 3,
    kPorts = 4,
};

struct Instance
{
    void* ports[kPorts] = {};
};

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
    return new Instance;
}

void connect(LV2_Handle handle, std::uint32_t port, void* data)
{
    if (port < kPorts)
        static_cast<Instance*>(handle)->ports[port] = data;
}

void run(LV2_Handle handle, std::uint32_t frames)
{
    void* const* ports = static_cast<Instance*>(handle)->ports;
    for (const Port output : {kLeft, kRight})
        for (std::uint32_t frame = 0; frame < frames; ++frame)
            static_cast<float*>(ports[output])[frame] = 0.0f;
    *static_cast<float*>(ports[kLatencyPort]) = kLatency;
}

void cleanup(LV2_Handle handle)
{
    delete static_cast<Instance*>(handle);
}

const LV2_Descriptor kDescriptor = {
    "urn:quelbor:test:latency", instantiate, connect, nullptr, run, nullptr, cleanup, nullptr};
} // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor*
lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}
