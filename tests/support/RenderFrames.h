// A plain render through a started instance, as a host's offline export plays it.
#pragma once

#include "host/OfflineRender.h"
#include "synth/Quelbor.h"

#include <cstdint>
#include <vector>

// `frames` frames of `events` rendered by renderOffline in blocks of `blockSize` frames, at most
// as many events a block as Quelbor takes a call.
inline RenderResult renderFrames(PluginInstance& instance, const std::vector<TimedEvent>& events,
                                 std::int64_t frames, VstInt32 blockSize = 512)
{
    RenderSettings settings;
    settings.totalFrames = frames;
    settings.blockSize = blockSize;
    settings.maxEventsPerBlock = Quelbor::kMaxEventsPerCall;
    return renderOffline(instance, events, settings);
}
