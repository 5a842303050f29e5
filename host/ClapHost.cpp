/*
 * Plays the host's side of CLAP through C records of function pointers. A ClapLibrary and a
 * ClapHost come first and must outlive each ClapInstance made with them, because the instance's
 * code lies in the library and the plug-in is given a pointer to the host's record. Events
 * gathered in a ClapEventList reach process() through the ClapBlock that points to them. The
 * callbacks capture nothing and find their object through the record's context pointer, so that
 * object must stay at its address.
 */
#include "host/ClapHost.h"

#include "host/HostError.h"

#include <cstring>
#include <utility>

namespace
{
bool acceptEvent(const clap_output_events*, const clap_event_header*)
{
    return true;
}

// The context is null because acceptEvent never looks at the list; with no state in it, one
// constant record serves every block.
const clap_output_events kIgnoredOutputEvents = {nullptr, acceptEvent};
} // namespace

ClapLibrary::ClapLibrary(const std::string& path)
    : library(path),
      entryRecord(static_cast<const clap_plugin_entry*>(library.findSymbol("clap_entry")))
{
    // A throw in this body skips the destructor, so deinit is not called for an entry whose init
    // did not succeed, while the already built library member is still destroyed.
    if (entryRecord == nullptr)
        throw HostError(path + ": not a CLAP plug-in (exports no clap_entry)");
    if (!clapVersionIsCompatible(entryRecord->clap_version))
        throw HostError(path + ": speaks CLAP " + std::to_string(entryRecord->clap_version.major) +
                        ", which no 1.x host loads");
    if (entryRecord->init == nullptr || entryRecord->deinit == nullptr ||
        entryRecord->get_factory == nullptr)
        throw HostError(path + ": the CLAP entry gives no init, deinit or get_factory");
    if (!entryRecord->init(path.c_str()))
        throw HostError(path + ": the entry's init failed");
}

ClapLibrary::~ClapLibrary()
{
    entryRecord->deinit();
}

const clap_plugin_factory& ClapLibrary::factory() const
{
    const auto* found =
        static_cast<const clap_plugin_factory*>(entryRecord->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (found == nullptr)
        throw HostError(path() + ": gives no plug-in factory");
    if (found->get_plugin_count == nullptr || found->get_plugin_descriptor == nullptr ||
        found->create_plugin == nullptr)
        throw HostError(path() + ": the CLAP factory gives no get_plugin_count, "
                                 "get_plugin_descriptor or create_plugin");
    return *found;
}

ClapHost::ClapHost(std::string name) : hostName(std::move(name))
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    // Points into this object's own string, so hostName must not change while a plug-in can read
    // the record.
    host.name = hostName.c_str();
    host.vendor = "";
    host.url = "";
    host.version = "1.0";
    host.get_extension = [](const clap_host* self, const char*) -> const void*
    {
        ++of(self).requestCount;
        return nullptr;
    };
    host.request_restart = [](const clap_host* self) { ++of(self).requestCount; };
    host.request_process = [](const clap_host* self) { ++of(self).requestCount; };
    host.request_callback = [](const clap_host* self) { ++of(self).requestCount; };
}

ClapHost& ClapHost::of(const clap_host* host)
{
    return *static_cast<ClapHost*>(host->host_data);
}

ClapEventList::ClapEventList()
{
    list.ctx = this;
    list.size = [](const clap_input_events* self)
    { return static_cast<const ClapEventList*>(self->ctx)->size(); };
    list.get = [](const clap_input_events* self, std::uint32_t index)
    { return static_cast<const ClapEventList*>(self->ctx)->get(index); };
}

void ClapEventList::addBytes(const clap_event_header* event, std::uint32_t size)
{
    starts.push_back(units.size());
    // Rounds the size up to whole units: 21 bytes take (21 + 7) / 8 = 3, so the next record starts
    // 3 units on. Growing may move the array, which is why starts holds offsets, and why a pointer
    // from get() holds only until the next add.
    units.resize(units.size() + (size + 7) / 8);
    std::memcpy(units.data() + starts.back(), event, size);
}

const clap_event_header* ClapEventList::get(std::uint32_t index) const
{
    if (index >= starts.size())
        return nullptr;
    return reinterpret_cast<const clap_event_header*>(units.data() + starts[index]);
}

const clap_output_events* ignoredOutputEvents()
{
    return &kIgnoredOutputEvents;
}

clap_event_midi clapMidi(std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                         std::uint8_t data2)
{
    clap_event_midi event = clapEvent<clap_event_midi>(CLAP_EVENT_MIDI, time);
    event.port_index = 0;
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;
    return event;
}

// Channel, key and port go in unchecked, so -1 can be passed as CLAP's wildcard: a NOTE_OFF for
// channel 0 and key -1 makes ClapInstrument release every key of that channel.
clap_event_note clapNote(clap_event_type type, std::uint32_t time, std::int16_t channel,
                         std::int16_t key, double velocity, std::int16_t port)
{
    clap_event_note event = clapEvent<clap_event_note>(type, time);
    event.note_id = -1;
    event.port_index = port;
    event.channel = channel;
    event.key = key;
    event.velocity = velocity;
    return event;
}

ClapInstance::ClapInstance(const ClapLibrary& library, const ClapHost& host, const char* pluginId)
    : instance(library.factory().create_plugin(&library.factory(), host.record(), pluginId))
{
    if (instance == nullptr)
        throw HostError(library.path() + ": the factory made no instance of " + pluginId);
    if (!instance->init(instance))
    {
        // The destructor does not run for an object whose constructor throws, so the instance is
        // destroyed here.
        instance->destroy(instance);
        throw HostError(library.path() + ": the instance's init failed");
    }
}

ClapInstance::~ClapInstance()
{
    if (active)
        deactivate();
    instance->destroy(instance);
}

bool ClapInstance::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames)
{
    const bool activated = instance->activate(instance, sampleRate, minFrames, maxFrames);
    // A refused second activate returns false though the plug-in is still active; keeping the
    // earlier true lets the destructor deactivate before it destroys.
    active = active || activated;
    return activated;
}

void ClapInstance::deactivate()
{
    instance->deactivate(instance);
    active = false;
}

ClapBlock::ClapBlock(float* left, float* right, std::uint32_t frames,
                     const clap_input_events* events)
    : ClapBlock({{left, right}}, frames, events)
{
}

// The empty braces zero the record, so the fields not set below, such as the transport and the
// audio inputs, stay null.
ClapBlock::ClapBlock(std::vector<std::vector<float*>> portChannels, std::uint32_t frames,
                     const clap_input_events* events)
    : channels(std::move(portChannels)), process{}
{
    // Each buffer points into a vector held by channels, so those vectors must not be resized
    // afterwards. The null is the 64-bit channel pointer.
    for (std::vector<float*>& port : channels)
        buffers.push_back({port.data(), nullptr, static_cast<std::uint32_t>(port.size()), 0, 0});
    process.steady_time = -1;
    process.frames_count = frames;
    // Taken only after the loop, since push_back may move the array.
    process.audio_outputs = buffers.data();
    process.audio_outputs_count = static_cast<std::uint32_t>(buffers.size());
    process.in_events = events;
    process.out_events = ignoredOutputEvents();
}
