// A small LV2 host on lilv, as LV2 hosts are built: it finds a plug-in by its URI among the
// bundles of the folders of an LV2 path, offers urid:map, writes input sequences with the atom
// forge and runs instances.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One atom of an input sequence: a MIDI message unless `type` says otherwise.
struct SequenceEvent
{
    std::int64_t frame; // in its run
    std::vector<unsigned char> body;
    std::string type = LV2_MIDI__MidiEvent;
};

// Maps URIs to URIDs 1, 2, ... in the order first asked.
class UridMap
{
public:
    UridMap();
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;

    LV2_URID map(const std::string& uri);
    LV2_URID_Map* feature() { return &lv2Map; }

private:
    std::vector<std::string> uris;
    LV2_URID_Map lv2Map;
};

// The bytes a sequence of `events` takes, header included.
std::size_t sequenceBytes(const std::vector<SequenceEvent>& events);
// Writes `events` as an atom sequence into `memory`, sequenceBytes(events) long and aligned to 8
// bytes; throws std::runtime_error when it does not fit.
void writeSequence(UridMap& urids, const std::vector<SequenceEvent>& events, void* memory,
                   std::size_t bytes);

class Lv2Plugin
{
public:
    // Loads the bundles of the folders in `lv2Path` and finds the plug-in `uri`; throws
    // std::runtime_error when it is not there.
    Lv2Plugin(const std::string& lv2Path, const char* uri);
    ~Lv2Plugin();
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    const LilvPlugin* plugin() const { return found; }
    // A node for `uri`, freed with this object.
    const LilvNode* node(const char* uri);
    UridMap& urids() { return map; }
    // What this host offers: urid:map.
    const LV2_Feature* const* features() const { return offered; }

private:
    void release();

    LilvWorld* world;
    const LilvPlugin* found = nullptr;
    std::vector<LilvNode*> nodes;
    UridMap map;
    LV2_Feature mapFeature;
    const LV2_Feature* offered[2];
};

// An instance of a plug-in of one MIDI sequence input (port 0) and two audio outputs (ports 1
// and 2); deactivated, if active, and freed with this object.
class Lv2Instance
{
public:
    // Throws std::runtime_error when the plug-in returns no instance.
    explicit Lv2Instance(Lv2Plugin& plugin, double sampleRate = 44100.0);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    void activate();
    void deactivate();
    void connectSequence(const LV2_Atom_Sequence* sequence);
    void connectOutputs(float* left, float* right);
    // Only the plug-in's run(): nothing of this host's own happens in the call.
    void run(std::uint32_t frames) { lilv_instance_run(instance, frames); }

private:
    LilvInstance* instance;
    bool active = false;
};
