#include "tools/render/formats/Lv2Player.h"

#include "tools/render/formats/PluginPaths.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace
{
// The room each atom output has for what the plug-in writes there in one block.
constexpr std::size_t kAtomOutputBytes = 1 << 16;

// What this host offers: the URID maps, the options, the promise of bounded blocks, the worker,
// the default state and the paths of states.
const char* const kOffered[] = {LV2_URID__map,        LV2_URID__unmap,
                                LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength,
                                LV2_WORKER__schedule, LV2_STATE__loadDefaultState,
                                LV2_STATE__mapPath,   LV2_STATE__makePath,
                                LV2_STATE__freePath};

std::string text(const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string(node) : "";
}

LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    auto& uris = *static_cast<std::vector<std::string>*>(handle);
    const auto known = std::find(uris.begin(), uris.end(), uri);
    if (known != uris.end())
        return static_cast<LV2_URID>(known - uris.begin() + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

const char* unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    const auto& uris = *static_cast<std::vector<std::string>*>(handle);
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

std::string bundleUriOf(const std::string& folder)
{
    std::string path = std::filesystem::absolute(folder).lexically_normal().string();
    if (path.back() != '/')
        path += '/';
    return "file://" + path;
}
} // namespace

void loadLv2Path(LilvWorld* world)
{
    if (const char* path = std::getenv("LV2_PATH"))
    {
        std::string absolute;
        for (const std::string& folder : searchPathFolders(path))
            absolute += (absolute.empty() ? "" : ":") + std::filesystem::absolute(folder).string();
        LilvNode* value = lilv_new_string(world, absolute.c_str());
        lilv_world_set_option(world, LILV_OPTION_LV2_PATH, value);
        lilv_node_free(value);
    }
    lilv_world_load_all(world);
}

Lv2Player::Lv2Player(const std::string& where, float sampleRate, int blockSize)
    : where(where), blockSize(blockSize), world(lilv_world_new()), blockLengths{1, blockSize},
      rate(sampleRate)
{
    urids.map = {&urids.uris, mapUri};
    urids.unmap = {&urids.uris, unmapUrid};
    try
    {
        plugin = find(where);
        checkFeatures();
        options = {
            {LV2_OPTIONS_INSTANCE, 0, mapped(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t),
             mapped(LV2_ATOM__Int), &blockLengths[0]},
            {LV2_OPTIONS_INSTANCE, 0, mapped(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t),
             mapped(LV2_ATOM__Int), &blockLengths[1]},
            {LV2_OPTIONS_INSTANCE, 0, mapped(LV2_BUF_SIZE__nominalBlockLength),
             sizeof(std::int32_t), mapped(LV2_ATOM__Int), &blockLengths[1]},
            {LV2_OPTIONS_INSTANCE, 0, mapped("http://lv2plug.in/ns/ext/parameters#sampleRate"),
             sizeof(float), mapped(LV2_ATOM__Float), &rate},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        featureRecords = {{LV2_URID__map, &urids.map},
                          {LV2_URID__unmap, &urids.unmap},
                          {LV2_OPTIONS__options, options.data()},
                          {LV2_BUF_SIZE__boundedBlockLength, nullptr},
                          {LV2_STATE__loadDefaultState, nullptr}};
        for (const LV2_Feature& feature : featureRecords)
            features.push_back(&feature);
        features.insert(features.end(), {worker.feature(), statePaths.mapPath(),
                                         statePaths.makePath(), statePaths.freePath(), nullptr});
        instance = lilv_plugin_instantiate(plugin, sampleRate, features.data());
        if (instance == nullptr)
            throw std::runtime_error(where + ": the LV2 plug-in made no instance");
        worker.attach(instance);
        connectPorts();
        if (lilv_plugin_has_feature(plugin, node(LV2_STATE__loadDefaultState)))
            restore(lilv_state_new_from_world(world, &urids.map, lilv_plugin_get_uri(plugin)),
                    "the plug-in's default state");
    }
    catch (...)
    {
        release();
        throw;
    }
}

Lv2Player::~Lv2Player()
{
    release();
}

void Lv2Player::release()
{
    if (instance != nullptr)
        lilv_instance_free(instance);
    instance = nullptr;
    for (LilvNode* made : nodes)
        lilv_node_free(made);
    nodes.clear();
    if (world != nullptr)
        lilv_world_free(world);
    world = nullptr;
}

LilvNode* Lv2Player::node(const char* uri)
{
    nodes.push_back(lilv_new_uri(world, uri));
    return nodes.back();
}

LV2_URID Lv2Player::mapped(const char* uri)
{
    return mapUri(&urids.uris, uri);
}

const LilvPlugin* Lv2Player::find(const std::string& where)
{
    if (isUri(where))
    {
        loadLv2Path(world);
        const LilvPlugin* found =
            lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node(where.c_str()));
        if (found == nullptr)
            throw std::runtime_error(where + ": no LV2 plug-in of this URI in the LV2 path");
        return found;
    }
    LilvNode* bundle = node(bundleUriOf(where).c_str());
    lilv_world_load_bundle(world, bundle);
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LILV_FOREACH(plugins, i, plugins)
    {
        const LilvPlugin* candidate = lilv_plugins_get(plugins, i);
        if (lilv_node_equals(lilv_plugin_get_bundle_uri(candidate), bundle))
            return candidate;
    }
    throw std::runtime_error(where + ": no LV2 plug-in in this bundle");
}

void Lv2Player::checkFeatures()
{
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    std::string missing;
    LILV_FOREACH(nodes, i, required)
    {
        const std::string feature = text(lilv_nodes_get(required, i));
        if (std::find(std::begin(kOffered), std::end(kOffered), feature) == std::end(kOffered))
            missing += (missing.empty() ? "" : ", ") + feature;
    }
    lilv_nodes_free(required);
    if (!missing.empty())
        throw std::runtime_error(where + ": the LV2 plug-in requires " + missing +
                                 ", which this host does not offer");
}

void Lv2Player::applyPreset(const std::string& preset)
{
    LilvState* state = nullptr;
    if (isUri(preset))
    {
        const LilvNode* uri = node(preset.c_str());
        lilv_world_load_resource(world, uri);
        state = lilv_state_new_from_world(world, &urids.map, uri);
        if (state == nullptr)
            throw std::runtime_error(preset + ": no LV2 preset of this URI where the plug-in was "
                                              "found");
    }
    else
    {
        std::error_code error;
        if (!std::filesystem::is_regular_file(preset, error))
            throw std::runtime_error(preset + ": no such LV2 state file");
        state = lilv_state_new_from_file(world, &urids.map, nullptr,
                                         std::filesystem::absolute(preset).c_str());
        if (state == nullptr)
            throw std::runtime_error(preset + ": not an LV2 state that lilv can read");
    }
    restore(state, preset);
}

void Lv2Player::restore(LilvState* state, const std::string& name)
{
    if (state == nullptr)
        return;
    const LilvNode* of = lilv_state_get_plugin_uri(state);
    if (of == nullptr || !lilv_node_equals(of, lilv_plugin_get_uri(plugin)))
    {
        const std::string other = text(of);
        lilv_state_free(state);
        throw std::runtime_error(
            name + (other.empty() ? ": the state names no plug-in it applies to (lv2:appliesTo)"
                                  : ": the state is for the LV2 plug-in " + other + ", not " +
                                        text(lilv_plugin_get_uri(plugin))));
    }
    const LV2_Feature* restoreFeatures[] = {&featureRecords[0], &featureRecords[1],
                                            &featureRecords[2], worker.feature(), nullptr};
    lilv_state_restore(
        state, instance,
        [](const char* symbol, void* self, const void* value, std::uint32_t, std::uint32_t type)
        { static_cast<Lv2Player*>(self)->setPortValue(symbol, value, type); },
        this, 0, restoreFeatures);
    lilv_state_free(state);
}

void Lv2Player::setPortValue(const char* symbol, const void* value, std::uint32_t type)
{
    LilvNode* name = lilv_new_string(world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, name);
    lilv_node_free(name);
    if (port == nullptr || value == nullptr)
        return;
    const std::uint32_t index = lilv_port_get_index(plugin, port);
    if (!lilv_port_is_a(plugin, port, node(LV2_CORE__ControlPort)) ||
        !lilv_port_is_a(plugin, port, node(LV2_CORE__InputPort)))
        return;
    if (type == mapped(LV2_ATOM__Float))
        controls[index] = *static_cast<const float*>(value);
    else if (type == mapped(LV2_ATOM__Double))
        controls[index] = static_cast<float>(*static_cast<const double*>(value));
    else if (type == mapped(LV2_ATOM__Int) || type == mapped(LV2_ATOM__Bool))
        controls[index] = static_cast<float>(*static_cast<const std::int32_t*>(value));
    else if (type == mapped(LV2_ATOM__Long))
        controls[index] = static_cast<float>(*static_cast<const std::int64_t*>(value));
}

void Lv2Player::connectPorts()
{
    const LilvNode* audio = node(LV2_CORE__AudioPort);
    const LilvNode* cv = node(LV2_CORE__CVPort);
    const LilvNode* control = node(LV2_CORE__ControlPort);
    const LilvNode* atom = node(LV2_ATOM__AtomPort);
    const LilvNode* input = node(LV2_CORE__InputPort);
    const LilvNode* midi = node(LV2_MIDI__MidiEvent);
    const LilvNode* reportsLatency = node(LV2_CORE__reportsLatency);
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    controls.assign(ports, 0.0f);
    bool midiFound = false;
    // Buffers are sized before any is connected: a vector that grows moves its elements.
    outputBuffers.reserve(ports);
    silentInputs.reserve(ports);
    atomOutputs.reserve(ports);
    for (std::uint32_t index = 0; index < ports; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        const bool isInput = lilv_port_is_a(plugin, port, input);
        if (lilv_port_is_a(plugin, port, audio) || lilv_port_is_a(plugin, port, cv))
        {
            auto& buffers = isInput ? silentInputs : outputBuffers;
            buffers.emplace_back(static_cast<std::size_t>(blockSize), 0.0f);
            lilv_instance_connect_port(instance, index, buffers.back().data());
            if (!isInput && lilv_port_is_a(plugin, port, audio))
                audioOutputs.push_back(static_cast<std::uint32_t>(outputBuffers.size() - 1));
        }
        else if (lilv_port_is_a(plugin, port, control))
        {
            controls[index] = isInput && !std::isnan(defaults[index]) ? defaults[index] : 0.0f;
            if (!isInput && lilv_port_has_property(plugin, port, reportsLatency))
                latencyPort = index;
            lilv_instance_connect_port(instance, index, &controls[index]);
        }
        else if (lilv_port_is_a(plugin, port, atom) && isInput && !midiFound &&
                 lilv_port_supports_event(plugin, port, midi))
        {
            midiFound = true;
            midiPort = index;
        }
        else if (lilv_port_is_a(plugin, port, atom))
        {
            atomOutputs.emplace_back(kAtomOutputBytes / sizeof(std::uint64_t), 0);
            lilv_instance_connect_port(instance, index, atomOutputs.back().data());
        }
    }
    if (!midiFound)
        throw std::runtime_error(where + ": the LV2 plug-in has no MIDI input");
}

std::int64_t Lv2Player::latency() const
{
    return latencyPort >= 0 ? static_cast<std::int64_t>(controls[latencyPort]) : 0;
}

std::string Lv2Player::description()
{
    LilvNode* name = lilv_plugin_get_name(plugin);
    std::ostringstream lines;
    lines << "name:        " << text(name) << '\n'
          << "URI:         " << text(lilv_plugin_get_uri(plugin)) << '\n'
          << "outputs:     " << outputs() << '\n';
    lilv_node_free(name);
    return lines.str();
}

std::int64_t Lv2Player::writeSequence(const FixedBlock& block)
{
    std::size_t bytes = sizeof(LV2_Atom_Sequence);
    for (const TimedEvent* event = block.firstEvent; event != block.endEvent; ++event)
        bytes += sizeof(LV2_Atom_Event) +
                 lv2_atom_pad_size(static_cast<std::uint32_t>(event->bytes.size()));
    sequence.assign(bytes / sizeof(std::uint64_t) + 1, 0);
    auto* header = reinterpret_cast<LV2_Atom_Sequence*>(sequence.data());
    header->atom.type = mapped(LV2_ATOM__Sequence);
    header->atom.size = sizeof(LV2_Atom_Sequence_Body);
    const LV2_URID midiEvent = mapped(LV2_MIDI__MidiEvent);
    for (const TimedEvent* next = block.firstEvent; next != block.endEvent; ++next)
    {
        const std::vector<unsigned char>& message = next->bytes;
        auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<char*>(header) +
                                                        sizeof(LV2_Atom) + header->atom.size);
        event->time.frames = block.offsetOf(*next);
        event->body.type = midiEvent;
        event->body.size = static_cast<std::uint32_t>(message.size());
        std::memcpy(event + 1, message.data(), message.size());
        header->atom.size += sizeof(LV2_Atom_Event) + lv2_atom_pad_size(event->body.size);
    }
    lilv_instance_connect_port(instance, midiPort, header);
    return block.endEvent - block.firstEvent;
}

std::int64_t Lv2Player::renderBlock(const FixedBlock& block)
{
    const std::int64_t sent = writeSequence(block);
    for (std::vector<std::uint64_t>& output : atomOutputs)
    {
        auto* atom = reinterpret_cast<LV2_Atom*>(output.data());
        atom->type = 0;
        atom->size = static_cast<std::uint32_t>(kAtomOutputBytes - sizeof(LV2_Atom));
    }
    worker.startRun();
    lilv_instance_run(instance, block.frames);
    worker.finishRun();
    return sent;
}

RenderStats Lv2Player::play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                            const BlockSink& sink,
                            const std::function<void(std::int64_t)>& progress)
{
    std::vector<const float*> channels;
    for (const std::uint32_t output : audioOutputs)
        channels.push_back(outputBuffers[output].data());
    lilv_instance_activate(instance);
    const RenderStats stats =
        playFixedBlocks(events, totalFrames, blockSize, channels, sink, progress,
                        [this](const FixedBlock& block) { return renderBlock(block); });
    lilv_instance_deactivate(instance);
    return stats;
}
