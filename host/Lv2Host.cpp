/*
 * Finds LV2 plug-ins through lilv, loads their states, writes atom sequences and runs instances.
 * An Lv2Plugin owns the lilv world and the URID map that its states and instances draw on, so it
 * must outlive both. Making an Lv2Instance gathers the offered features, checks them against the
 * required ones, instantiates, then attaches the worker. The caller then connects ports, activates
 * and calls cycle() for each block. Failed checks throw std::runtime_error.
 */
#include "host/Lv2Host.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <filesystem>
#include <stdexcept>

namespace
{
constexpr std::uint32_t kSequencePort = 0;
constexpr std::uint32_t kLeftPort = 1;
constexpr std::uint32_t kRightPort = 2;

void check(bool done, const char* what)
{
    if (!done)
        throw std::runtime_error(what);
}

// Gives the form lilv uses for a bundle: an absolute file URI ending in a slash. From /work,
// synth.lv2 becomes the path /work/synth.lv2/. Lv2Plugin compares the result with a plug-in's
// bundle URI, so a missing slash would make them differ.
std::string bundleUriOf(const std::string& folder)
{
    std::string path = std::filesystem::absolute(folder).lexically_normal().string();
    if (path.back() != '/')
        path += '/';
    return "file://" + path;
}
} // namespace

// Both records carry `this` as their handle, so that the C callbacks find the map again; the
// object must stay at its address while a plug-in holds them.
UridMap::UridMap()
    : lv2Map{this, [](LV2_URID_Map_Handle handle, const char* uri)
             { return static_cast<UridMap*>(handle)->map(uri); }},
      lv2Unmap{this, [](LV2_URID_Unmap_Handle handle, LV2_URID urid)
               { return static_cast<const UridMap*>(handle)->unmap(urid); }}
{
}

LV2_URID UridMap::map(const std::string& uri)
{
    // Held over both the search and the insertion: otherwise two threads asking for one new URI
    // could each give it a URID.
    const std::lock_guard<std::mutex> held(lock);
    const auto known = urids.find(uri);
    if (known != urids.end())
        return known->second;
    // Added first, so that the new size is the URID: the first URI goes to index 0 and gets 1. No
    // URI gets 0, which LV2 keeps for none.
    uris.push_back(uri);
    const auto urid = static_cast<LV2_URID>(uris.size());
    urids.emplace(uri, urid);
    return urid;
}

const char* UridMap::unmap(LV2_URID urid) const
{
    const std::lock_guard<std::mutex> held(lock);
    // With three URIs mapped, 3 gives uris[2], while 0 and 4 give null.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

std::size_t sequenceEventBytes(std::size_t bodyBytes)
{
    // LV2 pads each body to a multiple of 8 bytes: a 3-byte MIDI message takes 16 for its time
    // stamp and atom head plus 8, so 24.
    return sizeof(LV2_Atom_Event) + lv2_atom_pad_size(static_cast<std::uint32_t>(bodyBytes));
}

std::size_t sequenceBytes(const std::vector<SequenceEvent>& events)
{
    std::size_t bytes = sizeof(LV2_Atom_Sequence);
    for (const SequenceEvent& event : events)
        bytes += sequenceEventBytes(event.body.size());
    return bytes;
}

SequenceWriter::SequenceWriter(UridMap& urids) : forge{}, sequence{}
{
    lv2_atom_forge_init(&forge, urids.mapFeature());
}

void SequenceWriter::begin(void* memory, std::size_t bytes)
{
    // Setting the buffer also resets the forge's offset and open frames, so one writer can serve
    // block after block. The unit 0 below means time stamps in frames.
    lv2_atom_forge_set_buffer(&forge, static_cast<std::uint8_t*>(memory), bytes);
    check(lv2_atom_forge_sequence_head(&forge, &sequence, 0) != 0, "no room for the sequence");
}

// Time stamp, atom head and padded body go in by turns, and the first that does not fit ends the
// chain. Parts written before a throw stay counted in the sequence, so start again with begin().
// Nothing sorts the events: the caller must add them in non-decreasing frame order, as LV2
// requires.
void SequenceWriter::add(std::int64_t frame, LV2_URID type, const void* body, std::uint32_t size)
{
    // An empty body writes nothing: the forge would hand its null data to memcpy.
    check(lv2_atom_forge_frame_time(&forge, frame) != 0 &&
              lv2_atom_forge_atom(&forge, size, type) != 0 &&
              (size == 0 || lv2_atom_forge_write(&forge, body, size) != 0),
          "no room for an event of the sequence");
}

void SequenceWriter::end()
{
    lv2_atom_forge_pop(&forge, &sequence);
}

void writeSequence(UridMap& urids, const std::vector<SequenceEvent>& events, void* memory,
                   std::size_t bytes)
{
    SequenceWriter writer(urids);
    writer.begin(memory, bytes);
    for (const SequenceEvent& event : events)
        writer.add(event.frame, urids.map(event.type), event.body.data(),
                   static_cast<std::uint32_t>(event.body.size()));
    writer.end();
}

Lv2World::Lv2World() : world(lilv_world_new()) {}

Lv2World::~Lv2World()
{
    for (LilvNode* each : nodes)
        lilv_node_free(each);
    lilv_world_free(world);
}

void Lv2World::loadPath(const std::string& lv2Path)
{
    if (!lv2Path.empty())
    {
        // lilv copies the option, so the node can go at once; it must be set before
        // lilv_world_load_all, which reads it.
        LilvNode* path = lilv_new_string(world, lv2Path.c_str());
        lilv_world_set_option(world, LILV_OPTION_LV2_PATH, path);
        lilv_node_free(path);
    }
    lilv_world_load_all(world);
}

const LilvNode* Lv2World::loadBundle(const std::string& folder)
{
    const LilvNode* bundle = node(bundleUriOf(folder).c_str());
    lilv_world_load_bundle(world, bundle);
    return bundle;
}

const LilvNode* Lv2World::node(const char* uri)
{
    nodes.push_back(lilv_new_uri(world, uri));
    return nodes.back();
}

Lv2Plugin::Lv2Plugin(const std::string& lv2Path, const std::string& uri)
{
    lilv.loadPath(lv2Path);
    // The plug-in found belongs to the world's own collection, so it is not freed separately.
    found = lilv_plugins_get_by_uri(lilv.plugins(), lilv.node(uri.c_str()));
    check(found != nullptr, "no LV2 plug-in of this URI in the LV2 path");
}

Lv2Plugin::Lv2Plugin(const std::string& bundleFolder)
{
    const LilvNode* bundle = lilv.loadBundle(bundleFolder);
    const LilvPlugins* plugins = lilv.plugins();
    LILV_FOREACH(plugins, i, plugins)
    {
        const LilvPlugin* candidate = lilv_plugins_get(plugins, i);
        if (lilv_node_equals(lilv_plugin_get_bundle_uri(candidate), bundle))
        {
            found = candidate;
            return;
        }
    }
    throw std::runtime_error("no LV2 plug-in in this bundle");
}

Lv2State Lv2State::defaultOf(Lv2Plugin& plugin)
{
    // The null state makes restore() return at once, so callers need not tell the two cases apart.
    if (!lilv_plugin_has_feature(plugin.plugin(), plugin.node(LV2_STATE__loadDefaultState)))
        return Lv2State(nullptr);
    return Lv2State(lilv_state_new_from_world(plugin.world(), plugin.urids().mapFeature(),
                                              lilv_plugin_get_uri(plugin.plugin())));
}

Lv2State Lv2State::preset(Lv2Plugin& plugin, const std::string& uri)
{
    const LilvNode* node = plugin.node(uri.c_str());
    // Loading a bundle reads its manifest; a preset's own data often sits in another file the
    // manifest refers to, which must be loaded before lilv can build the state.
    lilv_world_load_resource(plugin.world(), node);
    Lv2State made(lilv_state_new_from_world(plugin.world(), plugin.urids().mapFeature(), node));
    check(made.state != nullptr, "no LV2 preset of this URI where the plug-in was found");
    // `made` already owns the state, so a throw from this check frees it.
    made.checkAppliesTo(plugin);
    return made;
}

Lv2State Lv2State::file(Lv2Plugin& plugin, const std::string& path)
{
    std::error_code error;
    check(std::filesystem::is_regular_file(path, error), "no such LV2 state file");
    // The null subject makes lilv take the file itself as the subject of the state.
    Lv2State made(lilv_state_new_from_file(plugin.world(), plugin.urids().mapFeature(), nullptr,
                                           std::filesystem::absolute(path).c_str()));
    check(made.state != nullptr, "not an LV2 state that lilv can read");
    made.checkAppliesTo(plugin);
    return made;
}

void Lv2State::checkAppliesTo(Lv2Plugin& plugin) const
{
    const LilvNode* of = lilv_state_get_plugin_uri(state);
    const LilvNode* expected = lilv_plugin_get_uri(plugin.plugin());
    check(of != nullptr, "the state names no plug-in it applies to (lv2:appliesTo)");
    if (!lilv_node_equals(of, expected))
        throw std::runtime_error(std::string("the state is for the LV2 plug-in ") +
                                 lilv_node_as_string(of) + ", not " +
                                 lilv_node_as_string(expected));
}

Lv2State::~Lv2State()
{
    if (state != nullptr)
        lilv_state_free(state);
}

Lv2Instance::Lv2Instance(Lv2Plugin& plugin, double sampleRate, Lv2BlockLengths blocks)
    : urids(plugin.urids()), blockLengths(blocks), rate(static_cast<float>(sampleRate))
{
    // Records that the plug-in may keep pointers to: none of these vectors grows after this.
    featureRecords.reserve(9);
    // restore() picks urid:map and urid:unmap by index 0 and 1, so these two stay first. Seven
    // records are offered in any case and bounded blocks add two, which makes the nine reserved.
    offer(LV2_URID__map, urids.mapFeature());
    offer(LV2_URID__unmap, urids.unmapFeature());
    featureRecords.push_back(*worker.feature());
    offer(LV2_STATE__loadDefaultState, nullptr);
    for (const LV2_Feature* paths :
         {statePaths.mapPath(), statePaths.makePath(), statePaths.freePath()})
        featureRecords.push_back(*paths);
    // With a maxLength of 0 no options are offered, not even the sample rate. With lengths 1 and
    // 512 the plug-in reads 1, 512 and a nominal 512.
    if (blocks.maxLength > 0)
    {
        const LV2_URID intType = urids.map(LV2_ATOM__Int);
        // Options point to their values, so these lie in members that live as long as the
        // instance; the entry of zeros ends the array.
        options = {
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t),
             intType, &blockLengths.minLength},
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t),
             intType, &blockLengths.maxLength},
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength),
             sizeof(std::int32_t), intType, &blockLengths.maxLength},
            {LV2_OPTIONS_INSTANCE, 0, urids.map("http://lv2plug.in/ns/ext/parameters#sampleRate"),
             sizeof(float), urids.map(LV2_ATOM__Float), &rate},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        offer(LV2_OPTIONS__options, options.data());
        offer(LV2_BUF_SIZE__boundedBlockLength, nullptr);
    }
    // Pointers are taken once all records are in place; the null after them ends the list, as LV2
    // requires.
    for (const LV2_Feature& feature : featureRecords)
        features.push_back(&feature);
    features.push_back(nullptr);
    // Checked before instantiation, so that the error can name the missing features.
    checkFeatures(plugin.plugin());
    instance = lilv_plugin_instantiate(plugin.plugin(), sampleRate, features.data());
    check(instance != nullptr, "the LV2 plug-in made no instance");
    worker.attach(instance);
}

Lv2Instance::~Lv2Instance()
{
    // LV2 wants an active instance deactivated before cleanup. Members are destroyed after this
    // body, so the features and the worker still exist while the plug-in cleans up.
    if (active)
        deactivate();
    lilv_instance_free(instance);
}

void Lv2Instance::offer(const char* uri, void* data)
{
    featureRecords.push_back({uri, data});
}

void Lv2Instance::checkFeatures(const LilvPlugin* plugin) const
{
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    std::string missing;
    LILV_FOREACH(nodes, i, required)
    {
        const std::string feature = lilv_node_as_string(lilv_nodes_get(required, i));
        if (std::none_of(featureRecords.begin(), featureRecords.end(),
                         [&feature](const LV2_Feature& offered) { return feature == offered.URI; }))
            missing += (missing.empty() ? "" : ", ") + feature;
    }
    // Freed before the throw below, since no object owns the list.
    lilv_nodes_free(required);
    if (!missing.empty())
        throw std::runtime_error("the LV2 plug-in requires " + missing +
                                 ", which this host does not offer");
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

void Lv2Instance::connectPort(std::uint32_t index, void* data)
{
    lilv_instance_connect_port(instance, index, data);
}

void Lv2Instance::restore(const Lv2State& state, const Lv2PortValues& ports)
{
    if (state.get() == nullptr)
        return;
    // lilv adds mapPath and freePath of the state's own.
    const LV2_Feature* restoreFeatures[] = {&featureRecords[0], &featureRecords[1],
                                            worker.feature(), nullptr};
    // lilv hands `ports` back as an untyped sink; the lambda captures nothing, to fit a C function
    // pointer, and casts it back. `ports` must hold a function if the state has port values. The
    // value's size is dropped, so the receiver goes by the type's URID.
    lilv_state_restore(
        state.get(), instance,
        [](const char* symbol, void* sink, const void* value, std::uint32_t, std::uint32_t type)
        { (*static_cast<const Lv2PortValues*>(sink))(symbol, value, type); },
        const_cast<Lv2PortValues*>(&ports), 0, restoreFeatures);
}

void Lv2Instance::cycle(std::uint32_t frames)
{
    // Must precede run(), as it makes schedule() queue work instead of doing it inside the run.
    worker.startRun();
    run(frames);
    worker.finishRun();
}

void Lv2Instance::connectSequence(const LV2_Atom_Sequence* sequence)
{
    connectPort(kSequencePort, const_cast<LV2_Atom_Sequence*>(sequence));
}

void Lv2Instance::connectOutputs(float* left, float* right)
{
    connectPort(kLeftPort, left);
    connectPort(kRightPort, right);
}
