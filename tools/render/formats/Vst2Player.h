// A VST 2.4 library loaded, its entry called, and the instance it made, driven by the host
// library's block loop (host/OfflineRender.h).
#pragma once

#include "host/Host.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "tools/render/formats/Player.h"

class Vst2Player : public Player
{
public:
    // Loads the library, makes the instance and opens it (effOpen), after which its channels
    // are read. Throws HostError naming the path when the library cannot be loaded, has no
    // VST 2.4 entry, or its entry returns no instance.
    Vst2Player(const std::string& path, float sampleRate, VstInt32 blockSize);

    int outputs() const override { return outputsWhenOpened; }
    std::int64_t latency() const override { return declaredLatency; }
    // An .fxp or .fxb file (FxpFile.h) of this plug-in's unique ID: a chunk through
    // effSetChunk (a program's between effBeginSetProgram and effEndSetProgram) to a plug-in that
    // takes chunks; parameters through setParameter and the name through effSetProgramName, each
    // program of a bank after effSetProgram, which then selects the bank's current program.
    void applyPreset(const std::string& preset) override;
    // The record's counts, flags and unique ID, and its answers to the name, category and
    // VST-version requests.
    std::string description() override;
    std::string notAnInstrument() override;
    std::string name() override;
    // effStartProcess and what comes before it, the blocks, then effStopProcess,
    // effMainsChanged 0 and effClose; every block has outputs() channels, and a plug-in that
    // declares others once started, or during the render, fails it.
    RenderStats play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                     const BlockSink& sink,
                     const std::function<void(std::int64_t)>& progress) override;

private:
    // Declared in the order they are needed, so that they are let go in reverse: the instance
    // is closed before the library that holds its code is unloaded.
    PluginLibrary library;
    Host host;
    std::unique_ptr<PluginInstance> plugin;
    VstInt32 outputsWhenOpened = 0;
    std::int64_t declaredLatency = 0;
};
