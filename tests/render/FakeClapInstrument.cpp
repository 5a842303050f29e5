// A CLAP instrument whose sound its state sets: a state of four bytes, the level as a float in
// the machine's byte order, scales every sample (1 until a state is loaded); a state of any
// other length is refused. It takes MIDI on one note port and plays the keys of FakeKeys.h,
// times the level, on both channels of one output port. Built with FAKE_CLAP_NOTES, its note port
// takes CLAP's note events instead, and only them: the MIDI of the other build changes nothing.
// An event whose time is not inside the block, which CLAP forbids, fails the process call.
// Built with FAKE_CLAP_HUGE_PORT, its output port declares 2^30 channels.
// Built with FAKE_CLAP_LATENCY, it declares a latency of 100 frames through clap.latency while it
// is active, as a plug-in that works it out at activation does, and none before.
#include "FakeKeys.h"
#include "abi/ClapInterface.h"

#include <cstring>

namespace
{
constexpr const char* kId = "org.quelbor.test.fake-state";
#if defined(FAKE_CLAP_NOTES)
constexpr std::uint32_t kDialect = CLAP_NOTE_DIALECT_CLAP;
#else
constexpr std::uint32_t kDialect = CLAP_NOTE_DIALECT_MIDI;
#endif

struct Instrument
{
    clap_plugin plugin;
    bool active = false;
    float level = 1.0f;
    fake::Keys keys;
};

Instrument& of(const clap_plugin* plugin)
{
    return *static_cast<Instrument*>(plugin->plugin_data);
}

const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr};
const clap_plugin_descriptor kDescriptor = {
    CLAP_VERSION, kId, "Fake state instrument", "Quelbor tests", "", "", "", "1.0", "", kFeatures};

std::uint32_t portCount(const clap_plugin*, bool isInput)
{
    return isInput ? 0 : 1;
}

bool audioPort(const clap_plugin*, std::uint32_t index, bool isInput, clap_audio_port_info* info)
{
    if (isInput || index != 0)
        return false;
    *info = {};
    std::strcpy(info->name, "out");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
#if defined(FAKE_CLAP_HUGE_PORT)
    info->channel_count = 1u << 30;
#else
    info->channel_count = 2;
#endif
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

std::uint32_t notePortCount(const clap_plugin*, bool isInput)
{
    return isInput ? 1 : 0;
}

bool notePort(const clap_plugin*, std::uint32_t index, bool isInput, clap_note_port_info* info)
{
    if (!isInput || index != 0)
        return false;
    *info = {};
    info->supported_dialects = kDialect;
    info->preferred_dialect = kDialect;
    std::strcpy(info->name, "notes");
    return true;
}

bool save(const clap_plugin* plugin, const clap_ostream* stream)
{
    return stream->write(stream, &of(plugin).level, sizeof(float)) == sizeof(float);
}

bool load(const clap_plugin* plugin, const clap_istream* stream)
{
    unsigned char bytes[sizeof(float) + 1];
    std::uint64_t count = 0;
    for (std::int64_t read = 1; read > 0 && count < sizeof bytes;
         count += static_cast<std::uint64_t>(read))
    {
        read = stream->read(stream, bytes + count, sizeof bytes - count);
        if (read < 0)
            return false;
        if (read == 0)
            break;
    }
    if (count != sizeof(float))
        return false;
    std::memcpy(&of(plugin).level, bytes, sizeof(float));
    return true;
}

const clap_plugin_audio_ports kAudioPorts = {portCount, audioPort};
const clap_plugin_note_ports kNotePorts = {notePortCount, notePort};
const clap_plugin_state kState = {save, load};

std::uint32_t latency(const clap_plugin* plugin)
{
    constexpr std::uint32_t kLatency = 100;
    return of(plugin).active ? kLatency : 0;
}

[[maybe_unused]] const clap_plugin_latency kLatency = {latency};

void render(Instrument& self, float* left, float* right, std::uint32_t from, std::uint32_t to)
{
    for (std::uint32_t frame = from; frame < to; ++frame)
        left[frame] = right[frame] = static_cast<float>(self.level * self.keys.next());
}

// The key an event of the dialect taken presses or releases; false for any other event.
bool keyOf(const clap_event_header& event, int& key, bool& on)
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return false;
#if defined(FAKE_CLAP_NOTES)
    if (event.type != CLAP_EVENT_NOTE_ON && event.type != CLAP_EVENT_NOTE_OFF)
        return false;
    const auto& note = reinterpret_cast<const clap_event_note&>(event);
    key = note.key;
    on = event.type == CLAP_EVENT_NOTE_ON;
    return true;
#else
    if (event.type != CLAP_EVENT_MIDI)
        return false;
    const auto& midi = reinterpret_cast<const clap_event_midi&>(event);
    const std::uint8_t kind = midi.data[0] & 0xF0;
    key = midi.data[1];
    on = kind == 0x90 && midi.data[2] > 0;
    return kind == 0x90 || kind == 0x80;
#endif
}

std::int32_t process(const clap_plugin* plugin, const clap_process* block)
{
    Instrument& self = of(plugin);
    float* left = block->audio_outputs[0].data32[0];
    float* right = block->audio_outputs[0].data32[1];
    std::uint32_t done = 0;
    const std::uint32_t events = block->in_events->size(block->in_events);
    for (std::uint32_t index = 0; index < events; ++index)
    {
        const clap_event_header* event = block->in_events->get(block->in_events, index);
        if (event->time >= block->frames_count)
            return CLAP_PROCESS_ERROR;
        int key = 0;
        bool on = false;
        if (!keyOf(*event, key, on))
            continue;
        render(self, left, right, done, event->time);
        done = event->time;
        self.keys.press(key, on);
    }
    render(self, left, right, done, block->frames_count);
    return CLAP_PROCESS_CONTINUE;
}

const void* extension(const clap_plugin*, const char* id)
{
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0)
        return &kNotePorts;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &kState;
#if defined(FAKE_CLAP_LATENCY)
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &kLatency;
#endif
    return nullptr;
}

bool succeed(const clap_plugin*)
{
    return true;
}

void nothing(const clap_plugin*) {}

void destroy(const clap_plugin* plugin)
{
    delete &of(plugin);
}

bool activate(const clap_plugin* plugin, double, std::uint32_t, std::uint32_t)
{
    of(plugin).active = true;
    return true;
}

void deactivate(const clap_plugin* plugin)
{
    of(plugin).active = false;
}

std::uint32_t pluginCount(const clap_plugin_factory*)
{
    return 1;
}

const clap_plugin_descriptor* descriptor(const clap_plugin_factory*, std::uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}

const clap_plugin* create(const clap_plugin_factory*, const clap_host*, const char* id)
{
    if (std::strcmp(id, kId) != 0)
        return nullptr;
    auto* self = new Instrument;
    self->plugin = {&kDescriptor, self,    succeed, destroy, activate,  deactivate,
                    succeed,      nothing, nothing, process, extension, nothing};
    return &self->plugin;
}

const clap_plugin_factory kFactory = {pluginCount, descriptor, create};

bool init(const char*)
{
    return true;
}

void deinit() {}

const void* factory(const char* id)
{
    return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}
} // namespace

extern "C" __attribute__((visibility("default")))
const clap_plugin_entry clap_entry = {CLAP_VERSION, init, deinit, factory};
