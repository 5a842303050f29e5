/*
 * Finds an LV2 plug-in through lilv, runs instances of it and builds the atom sequences they read.
 * Lv2Plugin owns the lilv world and the feature list from which an Lv2Instance is made. A caller
 * sizes memory with sequenceBytes, fills it with writeSequence and connects it to the instance.
 * The sequence must be written with the same UridMap the plug-in was offered, or its type numbers
 * would mean something else to the plug-in.
 */
#include "host/Lv2Host.h"

#include <lv2/atom/forge.h>

#include <algorithm>
#include <stdexcept>

namespace
{
// Ports are connected by these indices, so the plug-in must number its ports in the same order.
constexpr std::uint32_t kSequencePort = 0;
constexpr std::uint32_t kLeftPort = 1;
constexpr std::uint32_t kRightPort = 2;

// Atoms in a sequence start at multiples of 8 bytes: 3 becomes 8, 8 stays 8 and 0 stays 0.
std::size_t paddedSize(std::size_t bytes)
{
    return (bytes + 7) / 8 * 8;
}

void check(bool done, const char* what)
{
    if (!done)
        throw std::runtime_error(what);
}
} // namespace

// The handle is this object's address, so the map must not move while a plug-in may call it.
UridMap::UridMap()
    : lv2Map{this, [](LV2_URID_Map_Handle handle, const char* uri)
             { return static_cast<UridMap*>(handle)->map(uri); }}
{
}

// A URID is the position in uris plus one, as LV2 reserves 0 for a failed mapping. The first URI
// gets 1, the second 2, and the first asked again gets 1. Entries must not be removed or
// reordered, or URIDs already given out would change meaning.
LV2_URID UridMap::map(const std::string& uri)
{
    const auto known = std::find(uris.begin(), uris.end(), uri);
    if (known != uris.end())
        return static_cast<LV2_URID>(known - uris.begin() + 1);
    uris.push_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

// Must match what writeSequence writes. One event with a 3-byte body needs 16 for the sequence
// head, 16 for the event's time and atom header, and 8 for the padded body: 40 bytes.
std::size_t sequenceBytes(const std::vector<SequenceEvent>& events)
{
    std::size_t bytes = sizeof(LV2_Atom_Sequence);
    for (const SequenceEvent& event : events)
        bytes += sizeof(LV2_Atom_Event) + paddedSize(event.body.size());
    return bytes;
}

void writeSequence(UridMap& urids, const std::vector<SequenceEvent>& events, void* memory,
                   std::size_t bytes)
{
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, urids.feature());
    lv2_atom_forge_set_buffer(&forge, static_cast<std::uint8_t*>(memory), bytes);
    LV2_Atom_Forge_Frame frame;
    check(lv2_atom_forge_sequence_head(&forge, &frame, 0) != 0, "no room for the sequence");
    for (const SequenceEvent& event : events)
    {
        // An empty body writes nothing: the forge would hand its null data to memcpy.
        const auto size = static_cast<std::uint32_t>(event.body.size());
        // The forge needs this order: time, atom header, body. Each call returns 0 when the buffer
        // is full, and the chain stops there; the forge pads the body itself.
        check(lv2_atom_forge_frame_time(&forge, event.frame) != 0 &&
                  lv2_atom_forge_atom(&forge, size, urids.map(event.type)) != 0 &&
                  (size == 0 || lv2_atom_forge_write(&forge, event.body.data(), size) != 0),
              "no room for an event of the sequence");
    }
    lv2_atom_forge_pop(&forge, &frame);
}

Lv2Plugin::Lv2Plugin(const std::string& lv2Path, const char* uri)
    : world(lilv_world_new()), mapFeature{LV2_URID__map, map.feature()}, offered{&mapFeature,
                                                                                 nullptr}
{
    LilvNode* path = lilv_new_string(world, lv2Path.c_str());
    // Set before loading, because lilv_world_load_all searches the path in force when it is
    // called.
    lilv_world_set_option(world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(world);
    found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node(uri));
    if (found == nullptr)
    {
        // A constructor that throws runs no destructor.
        release();
        throw std::runtime_error(std::string("no LV2 plug-in ") + uri + " in " + lv2Path);
    }
}

Lv2Plugin::~Lv2Plugin()
{
    release();
}

// Runs once per object, from the throwing constructor or from the destructor. The nodes are freed
// before the world they were made in; found belongs to the world and is not freed separately.
void Lv2Plugin::release()
{
    for (LilvNode* each : nodes)
        lilv_node_free(each);
    lilv_world_free(world);
}

// The node stays owned by this object until release(), so callers must not free it.
const LilvNode* Lv2Plugin::node(const char* uri)
{
    nodes.push_back(lilv_new_uri(world, uri));
    return nodes.back();
}

Lv2Instance::Lv2Instance(Lv2Plugin& plugin, double sampleRate)
    : instance(lilv_plugin_instantiate(plugin.plugin(), sampleRate, plugin.features()))
{
    check(instance != nullptr, "the LV2 plug-in made no instance");
}

// An active instance has to be deactivated before it is freed.
Lv2Instance::~Lv2Instance()
{
    if (active)
        deactivate();
    lilv_instance_free(instance);
}

void Lv2Instance::activate()
{
    lilv_instance_activate(instance);
    active = true;
}

void Lv2Instance::deactivate()
{
    lilv_instance_deactivate(instance);
    active = false;
}

// Only the address is passed on, so the sequence must stay in place while the instance runs with
// it. The cast is needed because lilv takes a non-const pointer for inputs and outputs alike.
void Lv2Instance::connectSequence(const LV2_Atom_Sequence* sequence)
{
    lilv_instance_connect_port(instance, kSequencePort, const_cast<LV2_Atom_Sequence*>(sequence));
}

void Lv2Instance::connectOutputs(float* left, float* right)
{
    lilv_instance_connect_port(instance, kLeftPort, left);
    lilv_instance_connect_port(instance, kRightPort, right);
}
