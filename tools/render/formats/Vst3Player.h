// A VST3 bundle loaded by our VST3 host (host/Vst3Host.h): an instance of its first audio module
// class, set up as hosts set one up, its stereo output rendered, and MIDI sent as the VST3 events
// a host makes of it (note-on, note-off, poly pressure; VST3 has no events for the rest).
#pragma once

#include "host/Vst3Host.h"
#include "tools/render/formats/FixedBlocks.h"
#include "tools/render/formats/Player.h"

#include <string>
#include <vector>

class Vst3Player : public Player
{
public:
    // Throws std::runtime_error naming the path when the bundle cannot be loaded or its instance
    // refuses a step of the set-up.
    Vst3Player(const std::string& path, float sampleRate, int blockSize);

    int outputs() const override { return 2; }
    std::int64_t latency() const override;
    // A .vstpreset file (Vst3PresetFile.h) of this class id: its component state to the
    // component's setState, then to the controller's setComponentState, and the controller's own
    // state, if it holds one, to the controller's setState.
    void applyPreset(const std::string& preset) override;
    std::string description() override;
    std::string notAnInstrument() override;
    std::string name() override;
    RenderStats play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                     const BlockSink& sink,
                     const std::function<void(std::int64_t)>& progress) override;

private:
    // One process() call, the block's events in `list`; returns how many were sent.
    std::int64_t renderBlock(const FixedBlock& block, Vst3EventList& list);

    std::string path;
    float sampleRate;
    int blockSize;
    // Declared in the order they are needed, so that the instance goes before its module.
    Vst3Module module;
    Vst3Plugin plugin;
    std::vector<float> left;
    std::vector<float> right;
    std::int64_t declaredLatency = 0;
};
