// The built plug-in, loaded and driven as a host does: through its exported entry and its AEffect
// record only, never through the classes linked into the test.
#pragma once

#include "host/Host.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "tests/support/HostEvents.h"
#include "tests/support/RenderFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

constexpr float kConcertRate = 44100.0f;
constexpr VstInt32 kLargestBlock = 65536;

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

// The four channels of one processReplacing call, which a test fills and inspects itself.
class StereoBuffers
{
public:
    StereoBuffers(VstInt32 frames, float fill)
        : channels(4, std::vector<float>(static_cast<std::size_t>(frames), fill))
    {
    }

    // Hosts that process in place hand the plug-in its output channels as its inputs.
    void shareInputsWithOutputs() { sharedInputs = true; }

    float** inputs()
    {
        inputPointers[0] = channels[sharedInputs ? 2 : 0].data();
        inputPointers[1] = channels[sharedInputs ? 3 : 1].data();
        return inputPointers;
    }

    float** outputs()
    {
        outputPointers[0] = channels[2].data();
        outputPointers[1] = channels[3].data();
        return outputPointers;
    }

    std::vector<float>& input(int channel)
    {
        return channels[sharedInputs ? 2 + channel : channel];
    }
    std::vector<float>& output(int channel) { return channels[2 + channel]; }

private:
    std::vector<std::vector<float>> channels;
    bool sharedInputs = false;
    float* inputPointers[2] = {};
    float* outputPointers[2] = {};
};
