// A small LV2 host on lilv, as LV2 hosts are built: it finds the plug-in by its URI among the
// bundles of a folder given as the LV2 path, offers urid:map, and runs instances with atom
// sequences written by the atom forge.
#pragma once

#include "host/OfflineRender.h"
#include "tests/support/GuardedBuffer.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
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
    // What every host here offers: urid:map.
    const LV2_Feature* const* features() const { return offered; }

private:
    LilvWorld* world;
    const LilvPlugin* found = nullptr;
    std::vector<LilvNode*> nodes;
    UridMap map;
    LV2_Feature mapFeature;
    const LV2_Feature* offered[2];
};

// The built bundle, in the tests' own LV2 path: a folder that holds it and LV2's core
// description, which names the plug-in classes.
Lv2Plugin& builtPlugin();

class Lv2Instance
{
public:
    // Instantiates the plug-in with the host's features; throws std::runtime_error when it
    // returns no instance.
    explicit Lv2Instance(Lv2Plugin& plugin, double sampleRate = 44100.0);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    void activate();
    void deactivate();
    // Writes the input sequence of the next runs into memory of its own, read-only and against a
    // guard page, so that a plug-in reading past its end or writing it faults.
    void setEvents(const std::vector<SequenceEvent>& events);
    void connectOutputs(float* left, float* right);
    // Only the plug-in's run(): nothing of this host's own happens in the call.
    void run(std::uint32_t frames);

private:
    Lv2Plugin& owner;
    LilvInstance* instance;
    std::unique_ptr<GuardedMemory> sequence;
    bool active = false;
};

// One run(): its frame count and its input sequence.
struct Lv2Run
{
    std::uint32_t frames;
    std::vector<SequenceEvent> events;
};

// `events` (frames from the start of the piece) in runs of `runFrames` frames, the last one cut
// to end at `totalFrames`; each event goes in the run that holds its frame.
std::vector<Lv2Run> inRunsOf(std::uint32_t runFrames, std::int64_t totalFrames,
                             const std::vector<TimedEvent>& events);

// The MIDI messages of `runs` as one timeline, each at its run's start plus its frame, in order.
std::vector<TimedEvent> midiTimeline(const std::vector<Lv2Run>& runs);

std::int64_t totalFrames(const std::vector<Lv2Run>& runs);

// Plays `runs` through a started instance, each into output buffers of its own whose `edge`
// touches a guard page and whose frames hold NaN beforehand.
RenderResult renderRuns(Lv2Instance& instance, const std::vector<Lv2Run>& runs, GuardedEdge edge);
