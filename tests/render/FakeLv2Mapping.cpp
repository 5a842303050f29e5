// A small LV2 instrument that maps URIs from a thread of its own as long as it lives, as a
// plug-in that loads its files in the background does, and maps more in every run. Every URI it
// maps must come back from unmap as it was: when one does not, it aborts. Its outputs stay silent.
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

namespace
{
enum Port : std::uint32_t
{
    kEvents = 0,
    kLeft = 1,
    kRight = 2,
    kPorts = 3,
};

// The URIs of its own the thread maps, again and again: enough to make the host's map grow.
constexpr unsigned kThreadUris = 20000;
constexpr unsigned kUrisPerRun = 8;

struct Instance
{
    LV2_URID_Map* map = nullptr;
    LV2_URID_Unmap* unmap = nullptr;
    void* ports[kPorts] = {};
    std::atomic<bool> ending{false};
    std::thread mapper;
    unsigned runs = 0;
};

void mapAndCheck(const Instance& self, const char* who, unsigned number)
{
    char uri[64];
    std::snprintf(uri, sizeof uri, "urn:quelbor:test:mapping:%s:%u", who, number);
    const LV2_URID urid = self.map->map(self.map->handle, uri);
    const char* back = self.unmap->unmap(self.unmap->handle, urid);
    if (urid == 0 || back == nullptr || std::strcmp(back, uri) != 0)
        std::abort();
}

void mapUntilTheEnd(const Instance* self)
{
    for (unsigned number = 0; !self->ending.load(); number = (number + 1) % kThreadUris)
        mapAndCheck(*self, "thread", number);
}

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*,
                       const LV2_Feature* const* features)
{
    auto* self = new Instance;
    for (; features != nullptr && *features != nullptr; ++features)
    {
        if (std::strcmp((*features)->URI, LV2_URID__map) == 0)
            self->map = static_cast<LV2_URID_Map*>((*features)->data);
        if (std::strcmp((*features)->URI, LV2_URID__unmap) == 0)
            self->unmap = static_cast<LV2_URID_Unmap*>((*features)->data);
    }
    if (self->map == nullptr || self->unmap == nullptr)
    {
        delete self;
        return nullptr;
    }
    self->mapper = std::thread(mapUntilTheEnd, self);
    return self;
}

void connect(LV2_Handle handle, std::uint32_t port, void* data)
{
    if (port < kPorts)
        static_cast<Instance*>(handle)->ports[port] = data;
}

void run(LV2_Handle handle, std::uint32_t frames)
{
    auto* self = static_cast<Instance*>(handle);
    for (unsigned i = 0; i < kUrisPerRun; ++i)
        mapAndCheck(*self, "run", self->runs * kUrisPerRun + i);
    ++self->runs;
    for (const Port output : {kLeft, kRight})
        for (std::uint32_t frame = 0; frame < frames; ++frame)
            static_cast<float*>(self->ports[output])[frame] = 0.0f;
}

void cleanup(LV2_Handle handle)
{
    auto* self = static_cast<Instance*>(handle);
    self->ending = true;
    self->mapper.join();
    delete self;
}

const LV2_Descriptor kDescriptor = {
    "urn:quelbor:test:mapping", instantiate, connect, nullptr, run, nullptr, cleanup, nullptr};
} // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor*
lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}
