#include "host/OfflineRender.h"

#include "host/EventList.h"
#include "host/HostError.h"
#include "host/PluginInstance.h"

#include <algorithm>
#include <string>

namespace
{
// Many hosts hand every plug-in at least a stereo pair, and plug-ins that declare fewer
// channels have been seen touching both; buffers are never narrower than this.
constexpr VstInt32 kMinBufferChannels = 2;

// The end of the block that runs from `start` to `plannedEnd`: the planned end, unless the
// events due before it are more than one block may carry; then the block stops at the first
// event that does not fit. Events piled on one frame beyond the limit get blocks of zero frames.
std::int64_t blockEnd(const std::vector<TimedEvent>& events, std::size_t next,
                      std::int64_t plannedEnd, int maxEvents)
{
    const std::size_t firstOver = next + static_cast<std::size_t>(maxEvents);
    if (firstOver >= events.size() || events[firstOver].frame >= plannedEnd)
        return plannedEnd;
    return events[firstOver].frame;
}

VstInt32 checkedChannelCount(VstInt32 declared, const char* what)
{
    if (declared < 0 || declared > kMaxRenderChannels)
        throw HostError("the plug-in declares " + std::to_string(declared) + " " + what +
                        ", where a render takes 0 to " + std::to_string(kMaxRenderChannels));
    return declared;
}

void checkSettings(const RenderSettings& settings)
{
    if (settings.blockSize < 1 || settings.maxEventsPerBlock < 1)
        throw HostError("a render needs blocks of at least one frame and one event");
}

// Buffers are sized for the channels declared when the render began: a plug-in that declares
// others afterwards would read or write past them, so the render stops before the next call.
class DeclaredChannels
{
public:
    explicit DeclaredChannels(const PluginInstance& instance)
        : inputs(checkedChannelCount(instance.effect()->numInputs, "inputs")),
          outputs(checkedChannelCount(instance.effect()->numOutputs, "outputs"))
    {
    }

    void checkUnchanged(const PluginInstance& instance) const
    {
        checkUnchanged(inputs, instance.effect()->numInputs, "inputs");
        checkUnchanged(outputs, instance.effect()->numOutputs, "outputs");
    }

    VstInt32 inputs;
    VstInt32 outputs;

private:
    static void checkUnchanged(VstInt32 before, VstInt32 now, const char* what)
    {
        if (now != before)
            throw HostError("the plug-in changed its " + std::string(what) + " from " +
                            std::to_string(before) + " to " + std::to_string(now) +
                            " during the render");
    }
};

VstInt32 checkedPlan(VstInt32 planned, const RenderSettings& settings)
{
    if (planned < 0 || planned > settings.blockSize)
        throw HostError("a block of " + std::to_string(planned) + " frames was planned, beyond " +
                        std::to_string(settings.blockSize));
    return planned;
}

// Channel buffers of one block and the pointer arrays handed to processReplacing.
class BlockBuffers
{
public:
    BlockBuffers(VstInt32 channels, VstInt32 blockSize)
        : samples(static_cast<std::size_t>(std::max(channels, kMinBufferChannels)),
                  std::vector<float>(static_cast<std::size_t>(blockSize)))
    {
        for (std::vector<float>& channel : samples)
            pointers.push_back(channel.data());
    }

    void clear()
    {
        for (std::vector<float>& channel : samples)
            std::fill(channel.begin(), channel.end(), 0.0f);
    }

    float** channels() { return pointers.data(); }

private:
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
};

// Full blocks in buffers of its own: silent inputs and outputs cleared before every call.
class FullBlocks : public BlockHost
{
public:
    FullBlocks(const PluginInstance& instance, VstInt32 blockSize)
        : blockSize(blockSize),
          inputs(checkedChannelCount(instance.effect()->numInputs, "inputs"), blockSize),
          outputs(checkedChannelCount(instance.effect()->numOutputs, "outputs"), blockSize)
    {
    }

    VstInt32 planBlock(int, PluginInstance&) override { return blockSize; }

    void sendEvents(PluginInstance& instance, VstEvents* events) override
    {
        instance.processEvents(events);
    }

    const float* const* processBlock(PluginInstance& instance, VstInt32 frames) override
    {
        inputs.clear();
        outputs.clear();
        instance.processReplacing(inputs.channels(), outputs.channels(), frames);
        return outputs.channels();
    }

private:
    VstInt32 blockSize;
    BlockBuffers inputs;
    BlockBuffers outputs;
};

RenderStats renderBlocks(PluginInstance& instance, const std::vector<TimedEvent>& events,
                         const RenderSettings& settings, BlockHost& blockHost,
                         const BlockSink& sink)
{
    const DeclaredChannels declared(instance);
    RenderStats stats;
    EventList list;
    std::size_t next = 0;
    std::int64_t start = 0;
    for (int index = 0; start < settings.totalFrames; ++index)
    {
        const std::int64_t plannedEnd =
            std::min(start + checkedPlan(blockHost.planBlock(index, instance), settings),
                     settings.totalFrames);
        const std::int64_t end = blockEnd(events, next, plannedEnd, settings.maxEventsPerBlock);
        const bool pileAtStart = end == start && plannedEnd > start;
        list.clear();
        while (next < events.size() && list.size() < settings.maxEventsPerBlock &&
               (events[next].frame < end || (pileAtStart && events[next].frame == start)))
        {
            list.addBytes(
                static_cast<VstInt32>(std::max<std::int64_t>(events[next].frame - start, 0)),
                events[next].bytes);
            ++next;
        }
        if (!list.empty())
            blockHost.sendEvents(instance, list.events());
        stats.eventsSent += list.size();

        const auto frames = static_cast<VstInt32>(end - start);
        declared.checkUnchanged(instance);
        sink(RenderedBlock{start, frames, blockHost.processBlock(instance, frames),
                           declared.outputs});
        ++stats.blocks;
        start = end;
        if (settings.progress)
            settings.progress(start);
    }
    return stats;
}
} // namespace

RenderStats renderOffline(PluginInstance& instance, const std::vector<TimedEvent>& events,
                          const RenderSettings& settings, const BlockSink& sink)
{
    checkSettings(settings);
    if (settings.blockHost != nullptr)
        return renderBlocks(instance, events, settings, *settings.blockHost, sink);
    FullBlocks fullBlocks(instance, settings.blockSize);
    return renderBlocks(instance, events, settings, fullBlocks, sink);
}

RenderResult renderOffline(PluginInstance& instance, const std::vector<TimedEvent>& events,
                           const RenderSettings& settings)
{
    RenderResult result;
    result.left.assign(static_cast<std::size_t>(std::max<std::int64_t>(settings.totalFrames, 0)),
                       0.0f);
    result.right.assign(result.left.size(), 0.0f);
    const auto keep = [&result](const RenderedBlock& block)
    {
        std::vector<float>* const kept[] = {&result.left, &result.right};
        for (int channel = 0; channel < std::min(block.outputCount, 2); ++channel)
            std::copy(block.outputs[channel], block.outputs[channel] + block.frames,
                      kept[channel]->begin() + block.startFrame);
    };
    static_cast<RenderStats&>(result) = renderOffline(instance, events, settings, keep);
    return result;
}
