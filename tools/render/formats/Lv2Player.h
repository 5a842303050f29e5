// An LV2 instrument found through lilv, by its bundle's folder or by its URI, with its ports
// found from its description: audio outputs rendered, audio and CV inputs silent, control
// inputs at their defaults, and MIDI sent into its first atom input that takes MIDI events.
#pragma once

#include "host/Lv2Host.h"
#include "tools/render/formats/FixedBlocks.h"
#include "tools/render/formats/Player.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The LV2 path the renderer searches: LV2_PATH, its folders made absolute (lilv fails on a
// relative one); empty for lilv's default path when it is not set.
std::string lv2PathOfEnvironment();

class Lv2Player : public Player
{
public:
    // `where` is a bundle folder (its only or first plug-in) or a plug-in URI, looked up in the
    // bundles of LV2_PATH (lilv's default path when it is not set). A plug-in that asks for
    // state:loadDefaultState gets its default state once its ports are connected. Throws
    // std::runtime_error naming it when it is not found, needs a feature this host does not
    // offer, has no MIDI input or cannot be made.
    Lv2Player(const std::string& where, float sampleRate, int blockSize);
    ~Lv2Player() override;

    int outputs() const override { return static_cast<int>(audioOutputs.size()); }
    std::int64_t latency() const override;
    // A preset's URI, looked up where the plug-in was found (its bundle, or the LV2 path), or a
    // state file (Turtle, as lilv saves one), restored through lilv (host/Lv2Host.h): its port
    // values and, through the plug-in's state interface, its properties.
    void applyPreset(const std::string& preset) override;
    std::string description() override;
    RenderStats play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                     const BlockSink& sink,
                     const std::function<void(std::int64_t)>& progress) override;

private:
    void connectPorts();
    // A control input's value from a state, of any of the atom types of numbers.
    void setPortValue(const char* symbol, const void* value, LV2_URID type);
    // The block's events as the MIDI input's atom sequence; returns how many.
    std::int64_t writeSequence(const FixedBlock& block);
    // One run() call; returns the events sent.
    std::int64_t renderBlock(const FixedBlock& block);

    int blockSize;
    std::unique_ptr<Lv2Plugin> plugin;
    std::unique_ptr<Lv2Instance> instance;
    std::unique_ptr<SequenceWriter> writer;
    LV2_URID midiEvent = 0;

    std::uint32_t midiPort = 0;
    std::vector<std::uint32_t> audioOutputs;
    std::vector<std::vector<float>> outputBuffers;
    std::vector<std::vector<float>> silentInputs;
    std::vector<float> controls;
    std::vector<std::vector<std::uint64_t>> atomOutputs;
    std::vector<std::uint64_t> sequence;
    std::int64_t latencyPort = -1;
    std::int64_t declaredLatency = 0;
};
