// Renders a timeline of MIDI through a plug-in instance, block after block, as a host's
// processing thread would, each event sent in the block that holds its frame.
//
// This is the host's side, for any plug-in loaded from a file: a block that would carry more
// events than a call takes is shortened and the next block planned from where it ended, and
// system-exclusive dumps are sent. The plug-ins' side, bridge/InstrumentBridge, splits a block the
// host chose into parts inside it and skips system exclusive, which Quelbor ignores.
#pragma once

#include "abi/VstInterface.h"

#include <cstdint>
#include <functional>
#include <vector>

class PluginInstance;

struct TimedEvent
{
    std::int64_t frame; // from the start of the render
    // A channel or system message of up to three bytes, or a system-exclusive dump from F0.
    std::vector<unsigned char> bytes;
};

// The host's side of each block, for a host that drives the plug-in its own way: block sizes
// that change, requests between blocks, event lists and buffers of its own.
class BlockHost
{
public:
    // The frames of block `index`, 0 to the render's block size, planned before the block's
    // events are chosen; the requests a host makes between blocks are sent here. A block of 0
    // frames carries no events. The render may shorten a block to its end or to the event limit.
    virtual VstInt32 planBlock(int index, PluginInstance& instance) = 0;
    // effProcessEvents with the block's events; never called with an empty list.
    virtual void sendEvents(PluginInstance& instance, VstEvents* events) = 0;
    // processReplacing for `frames` frames in buffers of the host's own. Returns the outputs, one
    // per output the plug-in declares, valid until the next call.
    virtual const float* const* processBlock(PluginInstance& instance, VstInt32 frames) = 0;

protected:
    ~BlockHost() = default;
};

struct RenderSettings
{
    std::int64_t totalFrames = 0;
    // The largest block: the size of every block, or the most a block host may plan.
    VstInt32 blockSize = 512;
    // A block that would carry more events is shortened, so no event is lost to a plug-in's
    // per-block limit. The caller gives it: 0, the default, is refused as a limit below 1.
    int maxEventsPerBlock = 0;
    // Called after every block with the frames rendered so far.
    std::function<void(std::int64_t framesDone)> progress;
    // Null for full blocks in the render's own buffers, which are cleared before every call, and
    // the events sent as they are.
    BlockHost* blockHost = nullptr;
};

// One processed block's audio: one channel per output the plug-in declares, each `frames`
// long, valid only while the sink runs.
struct RenderedBlock
{
    std::int64_t startFrame;
    VstInt32 frames;
    const float* const* outputs;
    int outputCount;
};

using BlockSink = std::function<void(const RenderedBlock& block)>;

struct RenderStats
{
    std::int64_t eventsSent = 0;
    std::int64_t blocks = 0;
};

// The first two outputs of the whole render; `right` stays silent for a one-output plug-in.
struct RenderResult : RenderStats
{
    std::vector<float> left;
    std::vector<float> right;
};

// Far more channels than any instrument declares (multi-output samplers and drum machines have
// about a hundred): a record claiming more inputs or outputs is damaged.
constexpr VstInt32 kMaxRenderChannels = 1024;

// What both forms ask and do:
// - `events` must be in time order; events of one frame are sent in their order;
// - the instance must be started (PluginInstance::start) with a block size of at least
//   settings.blockSize;
// - events at or after totalFrames are not sent;
// - without a block host, the plug-in's inputs are silent and its outputs are cleared before
//   every call.
// They throw HostError when:
// - the record declares a negative number of channels or more than kMaxRenderChannels;
// - the block size or the event limit is below 1;
// - a block host plans a block of fewer than 0 frames or more than the block size;
// - the plug-in declares other channels during the render than when it began.
//
// This form hands each block to `sink` and keeps nothing, so memory does not grow with the
// length of the render.
RenderStats renderOffline(PluginInstance& instance, const std::vector<TimedEvent>& events,
                          const RenderSettings& settings, const BlockSink& sink);

// This form keeps the whole render of the first two outputs.
RenderResult renderOffline(PluginInstance& instance, const std::vector<TimedEvent>& events,
                           const RenderSettings& settings);
