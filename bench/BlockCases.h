// The blocks the benchmarks render, and the two ways of rendering them: the plug-in, driven as
// a host drives it, and the bare loop with the same sounding voices.
#pragma once

#include "bench/BareLoop.h"
#include "host/ClapHost.h"
#include "host/EventList.h"
#include "host/Host.h"
#include "host/Lv2Host.h"
#include "host/PluginInstance.h"
#include "host/Vst3Host.h"
#include "synth/Quelbor.h"

#include <string>
#include <vector>

constexpr VstInt32 kBlockFrames = 512;
constexpr double kRealTimeRate = 44100.0; // frames per second of real time
constexpr int kMaxSoundingVoices = 8;
constexpr int kFullQueue = Quelbor::kMaxEventsPerCall; // the most events one block applies

// The cases measured: sounding voices, and events per block.
inline constexpr int kVoiceCounts[] = {0, 1, 4, 8};
inline constexpr int kEventCounts[] = {0, kFullQueue};

// What the events of every block are: a sweep of the mod wheel and pitch bend in turns, or poly
// pressure on the sounding notes, which VST3 carries as events (it has none for controllers).
enum class BlockEvents
{
    controls,
    pressure,
};

struct BlockCase
{
    int voices;         // sounding through every block, 0 ... kMaxSoundingVoices
    int eventsPerBlock; // spread over every block; they change nothing in the sound
    BlockEvents kind = BlockEvents::controls;
};

// Where the benchmark meets the plug-in: the built module, loaded as a host loads it, or the
// instrument class linked into the benchmark.
enum class Boundary
{
    module,
    linked,
};

const char* boundaryName(Boundary boundary);

// The two outputs of the last block rendered, kBlockFrames frames each, which every renderer here
// leaves its block in.
class BlockOutputs
{
public:
    const std::vector<float>& left() const { return outputs[0]; }
    const std::vector<float>& right() const { return outputs[1]; }

protected:
    std::vector<float> outputs[2] = {std::vector<float>(kBlockFrames),
                                     std::vector<float>(kBlockFrames)};
};

// One plug-in instance. Construction starts it and renders a first block whose note-ons at
// frame 0 start the case's voices, as BareBlocks' first block does.
class PluginBlocks : public BlockOutputs
{
public:
    PluginBlocks(Boundary boundary, BlockCase blockCase);

    // One block as a host renders it: processEvents when the case has events, then
    // processReplacing.
    void renderBlock();
    // processEvents alone, with one block's events.
    void sendEvents();

private:
    void process(VstEvents* events);

    Host host;
    PluginInstance instance;
    EventList blockEvents;
    VstEvents* events = nullptr; // blockEvents as the plug-in receives them, or none
    std::vector<float> inputs[2];
};

// The LV2 build, loaded through lilv as LV2 hosts load it, rendering the same blocks: the same
// first block of note-ons and the same events in every block, in the input sequence of run().
class Lv2Blocks : public BlockOutputs
{
public:
    explicit Lv2Blocks(BlockCase blockCase);

    // One run() of a block.
    void renderBlock();

private:
    void connect(std::vector<std::uint64_t>& sequence);

    Lv2Instance instance;
    std::vector<std::uint64_t> blockSequence; // 8-byte units keep the atoms aligned
};

// The CLAP build, loaded through its clap_entry as CLAP hosts load it, rendering the same blocks:
// the same first block of note-ons and the same events in every block, as MIDI events of its
// input list.
class ClapBlocks : public BlockOutputs
{
public:
    explicit ClapBlocks(BlockCase blockCase);

    // One process() of a block.
    void renderBlock();

private:
    ClapHost host;
    ClapInstance instance;
    ClapEventList blockEvents;
    ClapBlock block;
};

// The VST3 build, loaded through GetPluginFactory by our VST3 host, rendering the same blocks: the
// same first block of note-ons, and every block's events as VST3 events of poly pressure, which
// the case must have.
class Vst3Blocks : public BlockOutputs
{
public:
    explicit Vst3Blocks(BlockCase blockCase);

    // One process() of a block.
    void renderBlock();

private:
    Vst3Plugin plugin;
    Vst3EventList blockEvents;
};

// The same voices rendered by the bare loop alone.
class BareBlocks : public BlockOutputs
{
public:
    explicit BareBlocks(BlockCase blockCase);

    void renderBlock();

private:
    BareVoice voices[kMaxSoundingVoices];
    int32 count;
};

// Renders `blocks` blocks of every case through both boundaries, the LV2, CLAP and VST3 builds
// and the bare loop, and describes the first sample whose bits differ; empty when every sample is
// the same.
std::string findBitDifference(int blocks);
