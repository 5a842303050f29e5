// What the VST 2.4 module gives for a timeline: the reference every other format's build is
// compared with, bit for bit. For test executables, which know the module's path.
#pragma once

#include "host/Host.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "tests/support/RenderFrames.h"

// `frames` frames of `timeline` through the built module, loaded by our host library, in blocks
// of 512 frames at 44100 frames per second.
inline RenderResult moduleRender(const std::vector<TimedEvent>& timeline, std::int64_t frames)
{
    PluginLibrary library(QUELBOR_MODULE_PATH);
    Host host;
    PluginInstance instance(host, library.entry());
    instance.start(44100.0f, 512);
    return renderFrames(instance, timeline, frames);
}
