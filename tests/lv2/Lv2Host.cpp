/*
 * Loads a plug-in's description with lilv, runs instances of it and plays timed events through
 * them. Lv2Plugin owns the lilv world and the URI map, and each Lv2Instance keeps a reference to
 * its Lv2Plugin, which must outlive it. An instance has to be activated, given its events and
 * connected to its outputs before it runs; renderRuns does the last two for every run. inRunsOf
 * cuts a timeline into runs, and midiTimeline joins the MIDI messages of runs into one again.
 */
#include "tests/lv2/Lv2Host.h"

#include <lv2/atom/forge.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace
{
constexpr std::uint32_t kMidiInPort = 0;
constexpr std::uint32_t kLeftPort = 1;
constexpr std::uint32_t kRightPort = 2;

// Atoms in a sequence start on 8-byte boundaries: a body of 3 bytes takes 8, one of 8 stays 8, and
// an empty one takes 0.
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

// The handle is this object's own address, so a copied lv2Map would still map through the
// original.
UridMap::UridMap()
    : lv2Map{this, [](LV2_URID_Map_Handle handle, const char* uri)
             { return static_cast<UridMap*>(handle)->map(uri); }}
{
}

// A URID is the position plus one, as LV2 keeps 0 for "no URID". Entries are never removed, so a
// URID stays valid as long as the map.
LV2_URID UridMap::map(const std::string& uri)
{
    const auto known = std::find(uris.begin(), uris.end(), uri);
    if (known != uris.end())
        return static_cast<LV2_URID>(known - uris.begin() + 1);
    uris.push_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

Lv2Plugin::Lv2Plugin(const std::string& lv2Path, const char* uri)
    : world(lilv_world_new()), mapFeature{LV2_URID__map, map.feature()}, offered{&mapFeature,
                                                                                 nullptr}
{
    LilvNode* path = lilv_new_string(world, lv2Path.c_str());
    // The path must be set before the bundles are loaded, or lilv would search its default
    // folders.
    lilv_world_set_option(world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(world);
    found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node(uri));
    if (found == nullptr)
    {
        lilv_world_free(world);
        throw std::runtime_error(std::string("no LV2 plug-in ") + uri + " in " + lv2Path);
    }
}

Lv2Plugin::~Lv2Plugin()
{
    // Nodes belong to the world they were made in, so they go first.
    for (LilvNode* each : nodes)
        lilv_node_free(each);
    lilv_world_free(world);
}

const LilvNode* Lv2Plugin::node(const char* uri)
{
    nodes.push_back(lilv_new_uri(world, uri));
    return nodes.back();
}

// Loaded at the first call and kept until the program ends, so all callers share one world and one
// set of URIDs.
Lv2Plugin& builtPlugin()
{
    static Lv2Plugin plugin(QUELBOR_LV2_TEST_PATH, QUELBOR_LV2_URI);
    return plugin;
}

Lv2Instance::Lv2Instance(Lv2Plugin& plugin, double sampleRate)
    : owner(plugin),
      instance(lilv_plugin_instantiate(plugin.plugin(), sampleRate, plugin.features()))
{
    check(instance != nullptr, "the plug-in made no instance");
    // Connects the MIDI port to an empty sequence, so a run before the first setEvents has valid
    // input.
    setEvents({});
}

Lv2Instance::~Lv2Instance()
{
    // LV2 wants an active instance deactivated before it is freed.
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

void Lv2Instance::setEvents(const std::vector<SequenceEvent>& events)
{
    // Sizes the memory to the byte, so that the sequence ends right at the guard page. One 3-byte
    // note takes 16 for the sequence head, 16 for the event head and 8 for the padded body, 40 in
    // all.
    std::size_t bytes = sizeof(LV2_Atom_Sequence);
    for (const SequenceEvent& event : events)
        bytes += sizeof(LV2_Atom_Event) + paddedSize(event.body.size());
    sequence = std::make_unique<GuardedMemory>(bytes, GuardedEdge::end);

    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, owner.urids().feature());
    lv2_atom_forge_set_buffer(&forge, static_cast<std::uint8_t*>(sequence->data()), bytes);
    LV2_Atom_Forge_Frame frame;
    check(lv2_atom_forge_sequence_head(&forge, &frame, 0) != 0, "no room for the sequence");
    for (const SequenceEvent& event : events)
    {
        const auto size = static_cast<std::uint32_t>(event.body.size());
        check(lv2_atom_forge_frame_time(&forge, event.frame) != 0 &&
                  lv2_atom_forge_atom(&forge, size, owner.urids().map(event.type)) != 0 &&
                  lv2_atom_forge_write(&forge, event.body.data(), size) != 0,
              "no room for an event");
    }
    lv2_atom_forge_pop(&forge, &frame);
    // Only after the forge's last write, as the forge updates the sequence's size in place. The
    // port is then moved to the new memory, since the old block is already gone.
    sequence->makeReadOnly();
    lilv_instance_connect_port(instance, kMidiInPort, sequence->data());
}

void Lv2Instance::connectOutputs(float* left, float* right)
{
    lilv_instance_connect_port(instance, kLeftPort, left);
    lilv_instance_connect_port(instance, kRightPort, right);
}

void Lv2Instance::run(std::uint32_t frames)
{
    lilv_instance_run(instance, frames);
}

// `events` must be sorted by frame and `runFrames` above 0. With 600 frames in runs of 256, the
// runs have 256, 256 and 88 frames, and an event at 599 becomes frame 87 of the third. Events at
// or after `totalFrames` are left out.
std::vector<Lv2Run> inRunsOf(std::uint32_t runFrames, std::int64_t totalFrames,
                             const std::vector<TimedEvent>& events)
{
    std::vector<Lv2Run> runs;
    auto next = events.begin();
    for (std::int64_t start = 0; start < totalFrames; start += runFrames)
    {
        const std::int64_t end = std::min(start + runFrames, totalFrames);
        Lv2Run run{static_cast<std::uint32_t>(end - start), {}};
        for (; next != events.end() && next->frame < end; ++next)
            run.events.push_back({next->frame - start, next->bytes});
        runs.push_back(run);
    }
    return runs;
}

std::vector<TimedEvent> midiTimeline(const std::vector<Lv2Run>& runs)
{
    std::vector<TimedEvent> timeline;
    std::int64_t start = 0;
    for (const Lv2Run& run : runs)
    {
        for (const SequenceEvent& event : run.events)
        {
            // Atoms of other types are skipped, but their runs still move the start forward.
            if (event.type == LV2_MIDI__MidiEvent)
                timeline.push_back({start + event.frame, event.body});
        }
        start += run.frames;
    }
    return timeline;
}

std::int64_t totalFrames(const std::vector<Lv2Run>& runs)
{
    std::int64_t total = 0;
    for (const Lv2Run& run : runs)
        total += run.frames;
    return total;
}

// The output buffers live for one pass of the loop, so the ports must be connected again before
// the instance runs elsewhere. A frame the plug-in leaves unwritten stays NaN in the result and
// equals no expected sample.
RenderResult renderRuns(Lv2Instance& instance, const std::vector<Lv2Run>& runs, GuardedEdge edge)
{
    RenderResult result;
    for (const Lv2Run& run : runs)
    {
        GuardedBuffer<float> left(run.frames, edge);
        GuardedBuffer<float> right(run.frames, edge);
        std::fill(left.begin(), left.end(), std::numeric_limits<float>::quiet_NaN());
        std::fill(right.begin(), right.end(), std::numeric_limits<float>::quiet_NaN());
        instance.setEvents(run.events);
        instance.connectOutputs(left.data(), right.data());
        instance.run(run.frames);
        result.left.insert(result.left.end(), left.begin(), left.end());
        result.right.insert(result.right.end(), right.begin(), right.end());
        // Counts every atom sent, including those that are not MIDI.
        result.eventsSent += static_cast<std::int64_t>(run.events.size());
        ++result.blocks;
    }
    return result;
}
