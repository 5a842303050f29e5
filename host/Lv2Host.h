// A small LV2 host on lilv, as LV2 hosts are built: it finds a plug-in by its URI among the
// bundles of an LV2 path, or in one bundle's folder; it offers urid:map and urid:unmap, the
// worker, the default state and the paths of states, and the block lengths and sample rate as
// options when its user bounds the blocks; it restores states, writes input sequences with the
// atom forge and runs instances.
#pragma once

#include "host/Lv2StatePaths.h"
#include "host/Lv2Worker.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// One atom of an input sequence: a MIDI message unless `type` says otherwise.
struct SequenceEvent
{
    std::int64_t frame; // in its run
    std::vector<unsigned char> body;
    std::string type = LV2_MIDI__MidiEvent;
};

// Maps URIs to URIDs 1, 2, ... in the order first asked, and back, from any thread at once: a
// plug-in may map from threads of its own while the host maps too. What unmap returns stays
// valid as long as the map, whatever is mapped after.
class UridMap
{
public:
    UridMap();
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;

    LV2_URID map(const std::string& uri);
    // The URI of `urid`; null for one never handed out.
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* mapFeature() { return &lv2Map; }
    LV2_URID_Unmap* unmapFeature() { return &lv2Unmap; }

private:
    mutable std::mutex lock;
    std::deque<std::string> uris; // a URID's URI at URID - 1; a deque never moves them
    std::unordered_map<std::string, LV2_URID> urids;
    LV2_URID_Map lv2Map;
    LV2_URID_Unmap lv2Unmap;
};

// The bytes one event of a `bodyBytes` body takes in a sequence: its head and its padded body.
std::size_t sequenceEventBytes(std::size_t bodyBytes);
// The bytes a sequence of `events` takes, header included.
std::size_t sequenceBytes(const std::vector<SequenceEvent>& events);

// Writes atom sequences with a forge made once, so that its URIDs are mapped once.
class SequenceWriter
{
public:
    explicit SequenceWriter(UridMap& urids);

    // Starts an empty sequence at `memory`, `bytes` long and aligned to 8 bytes.
    void begin(void* memory, std::size_t bytes);
    // Appends an event at `frame` of the run; throws std::runtime_error when it does not fit.
    void add(std::int64_t frame, LV2_URID type, const void* body, std::uint32_t size);
    // Closes the sequence; the memory then holds it whole.
    void end();

private:
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame sequence;
};

// Writes `events` as an atom sequence into `memory`, sequenceBytes(events) long and aligned to 8
// bytes; throws std::runtime_error when it does not fit.
void writeSequence(UridMap& urids, const std::vector<SequenceEvent>& events, void* memory,
                   std::size_t bytes);

// A lilv world: the bundles it has loaded and the nodes made from it, freed with it.
class Lv2World
{
public:
    Lv2World();
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* get() const { return world; }
    // Loads the bundles of the folders of `lv2Path` (colon-separated, absolute: lilv fails on
    // a relative folder); lilv's default path when it is empty.
    void loadPath(const std::string& lv2Path);
    // Loads the bundle in `folder`; returns its URI's node.
    const LilvNode* loadBundle(const std::string& folder);
    const LilvPlugins* plugins() const { return lilv_world_get_all_plugins(world); }
    // A node for `uri`, freed with this object.
    const LilvNode* node(const char* uri);

private:
    LilvWorld* world;
    std::vector<LilvNode*> nodes;
};

class Lv2Plugin
{
public:
    // The plug-in `uri` among the bundles of the folders in `lv2Path` (lilv's default path when
    // it is empty); throws std::runtime_error when it is not there.
    Lv2Plugin(const std::string& lv2Path, const std::string& uri);
    // The only or first plug-in of the bundle in `bundleFolder`; throws std::runtime_error when
    // the bundle holds none.
    explicit Lv2Plugin(const std::string& bundleFolder);
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    const LilvPlugin* plugin() const { return found; }
    LilvWorld* world() const { return lilv.get(); }
    // A node for `uri`, freed with this object.
    const LilvNode* node(const char* uri) { return lilv.node(uri); }
    UridMap& urids() { return map; }

private:
    Lv2World lilv;
    const LilvPlugin* found = nullptr;
    UridMap map;
};

// A state of a plug-in as lilv reads it, freed with this object.
class Lv2State
{
public:
    // The plug-in's default state (its description's state:state) when it asks for one
    // (state:loadDefaultState); else none.
    static Lv2State defaultOf(Lv2Plugin& plugin);
    // The preset `uri`, looked up among the bundles the plug-in was found in. Throws
    // std::runtime_error, saying why, when it is not there or is another plug-in's.
    static Lv2State preset(Lv2Plugin& plugin, const std::string& uri);
    // A state file (Turtle, as lilv saves one). Throws std::runtime_error, saying why, when it
    // cannot be read or is another plug-in's.
    static Lv2State file(Lv2Plugin& plugin, const std::string& path);
    ~Lv2State();
    Lv2State(Lv2State&& other) noexcept : state(other.state) { other.state = nullptr; }
    Lv2State(const Lv2State&) = delete;
    Lv2State& operator=(const Lv2State&) = delete;

    const LilvState* get() const { return state; }

private:
    explicit Lv2State(LilvState* state) : state(state) {}
    // Throws std::runtime_error unless the state applies to `plugin`.
    void checkAppliesTo(Lv2Plugin& plugin) const;

    LilvState* state;
};

// Where a restored state's port values go: the port's symbol, the value and its type's URID.
using Lv2PortValues = std::function<void(const char* symbol, const void* value, LV2_URID type)>;

// What an instance is told of the blocks it will run: 0 for a host that promises nothing.
struct Lv2BlockLengths
{
    std::int32_t minLength = 0;
    std::int32_t maxLength = 0;
};

// An instance of a plug-in, deactivated, if active, and freed with this object. It is offered
// urid:map and urid:unmap, worker:schedule (Lv2Worker.h), state:loadDefaultState,
// state:mapPath, state:makePath and state:freePath (Lv2StatePaths.h); with bounded blocks, also
// the options of its block lengths and sample rate and buf-size's boundedBlockLength.
class Lv2Instance
{
public:
    // Throws std::runtime_error when the plug-in requires a feature this host does not offer,
    // or returns no instance.
    explicit Lv2Instance(Lv2Plugin& plugin, double sampleRate = 44100.0,
                         Lv2BlockLengths blocks = {});
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    void activate();
    void deactivate();
    void connectPort(std::uint32_t index, void* data);
    // Restores `state` through lilv: its port values to `ports`, its properties through the
    // plug-in's state interface, which may schedule work; the work is done at once and its
    // responses arrive before the next cycle.
    void restore(const Lv2State& state, const Lv2PortValues& ports);
    // A plug-in of one MIDI sequence input (port 0) and two audio outputs (ports 1 and 2), as the
    // built instrument is.
    void connectSequence(const LV2_Atom_Sequence* sequence);
    void connectOutputs(float* left, float* right);
    // Only the plug-in's run(): nothing of this host's own happens in the call.
    void run(std::uint32_t frames) { lilv_instance_run(instance, frames); }
    // One cycle as an offline host runs it: the responses still due, run(), the work the run
    // scheduled and its responses, then end_run (Lv2Worker.h).
    void cycle(std::uint32_t frames);

private:
    void offer(const char* uri, void* data);
    void checkFeatures(const LilvPlugin* plugin) const;

    UridMap& urids;
    Lv2Worker worker;
    Lv2StatePaths statePaths;
    Lv2BlockLengths blockLengths;
    float rate;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureRecords;
    std::vector<const LV2_Feature*> features;
    LilvInstance* instance = nullptr;
    bool active = false;
};
