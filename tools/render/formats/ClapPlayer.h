// A CLAP plug-in loaded by our CLAP host (host/ClapHost.h): the first plug-in of its factory, its
// output ports rendered channel after channel, and MIDI sent to its first note input port as
// MIDI events, or as CLAP note events when the port does not take MIDI.
#pragma once

#include "host/ClapHost.h"
#include "tools/render/formats/FixedBlocks.h"
#include "tools/render/formats/Player.h"

#include <memory>
#include <vector>

class ClapPlayer : public Player
{
public:
    // Throws std::runtime_error naming the path when the library cannot be loaded, holds no
    // plug-in, or the plug-in cannot be made and activated.
    ClapPlayer(const std::string& path, float sampleRate, int blockSize);
    ~ClapPlayer() override;

    int outputs() const override { return channelCount; }
    std::int64_t latency() const override;
    // A CLAP state file: the bytes the plug-in's state extension saved, handed to its load.
    void applyPreset(const std::string& preset) override;
    std::string description() override;
    std::string notAnInstrument() override;
    std::string name() override;
    RenderStats play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                     const BlockSink& sink,
                     const std::function<void(std::int64_t)>& progress) override;

private:
    void findPorts();
    // The block's events into the plug-in's input list; returns how many.
    std::int64_t fillEvents(ClapEventList& list, const FixedBlock& block) const;
    // One process() call; returns the events sent.
    std::int64_t renderBlock(const FixedBlock& frames);

    std::string path;
    int blockSize;
    ClapLibrary library;
    ClapHost host;
    std::unique_ptr<ClapInstance> instance;
    bool sendsMidi = true;
    int channelCount = 0;
    std::vector<std::vector<float>> samples; // one a channel, every port's in turn
    std::unique_ptr<ClapBlock> block;
    std::int64_t declaredLatency = 0;
};
