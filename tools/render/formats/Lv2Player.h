// An LV2 instrument found through lilv, by its bundle's folder or by its URI, with its ports
// found from its description: audio outputs rendered, audio and CV inputs silent, control
// inputs at their defaults, and MIDI sent into its first atom input that takes MIDI events.
#pragma once

#include "host/Lv2StatePaths.h"
#include "host/Lv2Worker.h"
#include "tools/render/formats/FixedBlocks.h"
#include "tools/render/formats/Player.h"

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <string>
#include <vector>

// Loads every bundle of the LV2 path into `world`: LV2_PATH, its folders made absolute (lilv
// fails on a relative one), or lilv's default path when it is not set.
void loadLv2Path(LilvWorld* world);

class Lv2Player : public Player
{
public:
    // `where` is a bundle folder (its only or first plug-in) or a plug-in URI, looked up in the
    // bundles of LV2_PATH (lilv's default path when it is not set). A plug-in that asks for
    // state:loadDefaultState gets its default state before anything else. Throws
    // std::runtime_error naming it when it is not found, needs a feature this host does not
    // offer, has no MIDI input or cannot be made.
    Lv2Player(const std::string& where, float sampleRate, int blockSize);
    ~Lv2Player() override;
    Lv2Player(const Lv2Player&) = delete;
    Lv2Player& operator=(const Lv2Player&) = delete;

    int outputs() const override { return static_cast<int>(audioOutputs.size()); }
    std::int64_t latency() const override;
    // A preset's URI, looked up where the plug-in was (its bundle, or the LV2 path), or a state
    // file (Turtle, as lilv saves one), restored through lilv: its port values and, through the
    // plug-in's state interface, its properties.
    void applyPreset(const std::string& preset) override;
    std::string description() override;
    RenderStats play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                     const BlockSink& sink,
                     const std::function<void(std::int64_t)>& progress) override;

private:
    struct Urids
    {
        std::vector<std::string> uris;
        LV2_URID_Map map;
        LV2_URID_Unmap unmap;
    };

    void release();
    const LilvPlugin* find(const std::string& where);
    void checkFeatures();
    // Restores `state` (freed here), which must be of this plug-in; `name` is what messages call
    // it.
    void restore(LilvState* state, const std::string& name);
    void setPortValue(const char* symbol, const void* value, std::uint32_t type);
    void connectPorts();
    // The block's events as the MIDI input's atom sequence; returns how many.
    std::int64_t writeSequence(const FixedBlock& block);
    // One run() call; returns the events sent.
    std::int64_t renderBlock(const FixedBlock& block);
    LV2_URID mapped(const char* uri);
    LilvNode* node(const char* uri);

    std::string where;
    int blockSize;
    LilvWorld* world;
    std::vector<LilvNode*> nodes;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    Urids urids;
    std::int32_t blockLengths[2];
    float rate;
    std::vector<LV2_Options_Option> options;
    Lv2Worker worker;
    Lv2StatePaths statePaths;
    std::vector<LV2_Feature> featureRecords;
    std::vector<const LV2_Feature*> features;

    std::uint32_t midiPort = 0;
    std::vector<std::uint32_t> audioOutputs;
    std::vector<std::vector<float>> outputBuffers;
    std::vector<std::vector<float>> silentInputs;
    std::vector<float> controls;
    std::vector<std::vector<std::uint64_t>> atomOutputs;
    std::vector<std::uint64_t> sequence;
    std::int64_t latencyPort = -1;
};
