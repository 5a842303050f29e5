// A small CLAP instrument that takes its notes in one dialect only, one library per FAKE_CLAP_*
// definition:
// - FAKE_CLAP_NOTES takes CLAP's note events and declares only that dialect;
// - FAKE_CLAP_MIDI takes MIDI events and declares only that dialect.
// Each puts out 0.25 on both channels from the frame of a note-on in its dialect to the frame of
// its note-off, and 0 otherwise; the other dialect's events change nothing. An event whose time
// is not inside the block, which CLAP forbids, fails the process call.
#include "abi/ClapInterface.h"

#include <cstring>

#define FAKE_CLAP_EXPORT __attribute__((visibility("default")))

namespace
{
constexpr float kLevel = 0.25f;

#if defined(FAKE_CLAP_NOTES)
constexpr std::uint32_t kDialect = CLAP_NOTE_DIALECT_CLAP;
#else
constexpr std::uint32_t kDialect = CLAP_NOTE_DIALECT_MIDI;
#endif

int sounding = 0;

const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr};
const clap_plugin_descriptor kDescriptor = {
    CLAP_VERSION, "org.quelbor.test.one-dialect", "One dialect", "", "", "", "", "1.0.0", "",
    kFeatures};

// +1 for a note-on, -1 for a note-off, 0 for anything else, in the dialect taken.
int noteChange(const clap_event_header& event)
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return 0;
#if defined(FAKE_CLAP_NOTES)
    if (event.type == CLAP_EVENT_NOTE_ON)
        return 1;
    if (event.type == CLAP_EVENT_NOTE_OFF)
        return -1;
#else
    if (event.type == CLAP_EVENT_MIDI)
    {
        const auto& midi = reinterpret_cast<const clap_event_midi&>(event);
        const int type = midi.data[0] & 0xF0;
        if (type == 0x90 && midi.data[2] > 0)
            return 1;
        if (type == 0x80 || type == 0x90)
            return -1;
    }
#endif
    return 0;
}

std::int32_t process(const clap_plugin*, const clap_process* block)
{
    const clap_input_events& events = *block->in_events;
    const std::uint32_t count = events.size(&events);
    std::uint32_t next = 0;
    for (std::uint32_t frame = 0; frame < block->frames_count; ++frame)
    {
        for (; next < count && events.get(&events, next)->time <= frame; ++next)
            sounding += noteChange(*events.get(&events, next));
        for (std::uint32_t channel = 0; channel < 2; ++channel)
            block->audio_outputs[0].data32[channel][frame] = sounding > 0 ? kLevel : 0.0f;
    }
    return next == count ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR;
}

std::uint32_t audioPortCount(const clap_plugin*, bool isInput)
{
    return isInput ? 0 : 1;
}

bool audioPortInfo(const clap_plugin*, std::uint32_t index, bool isInput,
                   clap_audio_port_info* info)
{
    if (isInput || index != 0)
        return false;
    *info = {};
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

std::uint32_t notePortCount(const clap_plugin*, bool isInput)
{
    return isInput ? 1 : 0;
}

bool notePortInfo(const clap_plugin*, std::uint32_t index, bool isInput, clap_note_port_info* info)
{
    if (!isInput || index != 0)
        return false;
    *info = {};
    info->supported_dialects = kDialect;
    info->preferred_dialect = kDialect;
    return true;
}

const clap_plugin_audio_ports kAudioPorts = {audioPortCount, audioPortInfo};
const clap_plugin_note_ports kNotePorts = {notePortCount, notePortInfo};

const void* extension(const clap_plugin*, const char* id)
{
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0)
        return &kNotePorts;
    return nullptr;
}

bool yes(const clap_plugin*)
{
    return true;
}

void nothing(const clap_plugin*) {}

bool activate(const clap_plugin*, double, std::uint32_t, std::uint32_t)
{
    sounding = 0;
    return true;
}

const clap_plugin kPlugin = {&kDescriptor, nullptr, yes,     nothing, activate,  nothing,
                             yes,          nothing, nothing, process, extension, nothing};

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
    return std::strcmp(id, kDescriptor.id) == 0 ? &kPlugin : nullptr;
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

extern "C" FAKE_CLAP_EXPORT const clap_plugin_entry clap_entry = {CLAP_VERSION, init, deinit,
                                                                  factory};
