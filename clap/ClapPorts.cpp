/*
 * Answers a host's questions about ports through two constant tables of callbacks, from which
 * clapExtension picks by comparing the id as text. Within a table the count and info callbacks
 * must agree: an index below the count fills the record and returns true, and anything else
 * returns false with the record untouched.
 */
#include "clap/ClapPorts.h"

#include "abi/ClapInterface.h"
#include "abi/CopyString.h"

#include <cstring>

namespace
{
void copyName(char* destination, const char* name)
{
    copyHostString(destination, name, static_cast<std::int32_t>(CLAP_NAME_SIZE));
}

std::uint32_t audioPortCount(const clap_plugin*, bool isInput)
{
    return isInput ? 0 : 1;
}

bool audioPortInfo(const clap_plugin*, std::uint32_t index, bool isInput,
                   clap_audio_port_info* info)
{
    if (isInput || index != 0 || info == nullptr)
        return false;
    info->id = 0;
    copyName(info->name, "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = kClapOutputChannels;
    info->port_type = CLAP_PORT_STEREO;
    // There is no input port whose buffer this output could share, so the pair is the invalid id.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

std::uint32_t notePortCount(const clap_plugin*, bool isInput)
{
    return isInput ? 1 : 0;
}

bool notePortInfo(const clap_plugin*, std::uint32_t index, bool isInput, clap_note_port_info* info)
{
    if (!isInput || index != 0 || info == nullptr)
        return false;
    info->id = 0;
    info->supported_dialects = CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_CLAP;
    // The preferred dialect has to be one of the bits set in supported_dialects.
    info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
    copyName(info->name, "Notes");
    return true;
}

const clap_plugin_audio_ports kAudioPorts = {audioPortCount, audioPortInfo};
const clap_plugin_note_ports kNotePorts = {notePortCount, notePortInfo};
} // namespace

const void* clapExtension(const char* id)
{
    if (id == nullptr)
        return nullptr;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0)
        return &kNotePorts;
    return nullptr;
}
