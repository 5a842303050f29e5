// The built plug-in, loaded and driven as a host does: through its exported entry and its AEffect
// record only, never through the classes linked into the test.
#pragma once

#include "host/Host.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "tests/support/HostEvents.h"
#include "tests/support/LargestBlock.h"
#include "tests/support/RenderFrames.h"

#include <gtest/gtest.h>

#include <memory>

constexpr float kConcertRate = 44100.0f;

class ModuleTest : public ::testing::Test
{
protected:
    // A new instance, switched on as hosts do before its first block.
    std::unique_ptr<PluginInstance> startedInstance(float sampleRate = kConcertRate)
    {
        auto instance = std::make_unique<PluginInstance>(host, library.entry());
        instance->start(sampleRate, kLargestBlock);
        return instance;
    }

    PluginLibrary library{QUELBOR_MODULE_PATH};
    Host host;
};
