#include "tests/validator/GuardedProcessor.h"

#include "host/PluginInstance.h"
#include "tests/support/GuardedEvents.h"
#include "tests/support/SameBits.h"
#include "tests/support/ValidSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
// Every value here is one a valid output never holds, so a frame left unwritten shows.
float garbageSample(std::size_t index)
{
    const std::uint32_t hash = static_cast<std::uint32_t>(index) * 2654435761u;
    switch (index % 5)
    {
    case 0:
        return std::numeric_limits<float>::quiet_NaN();
    case 1:
        return std::numeric_limits<float>::infinity();
    case 2:
        return -std::numeric_limits<float>::infinity();
    case 3:
        return std::numeric_limits<float>::denorm_min() * static_cast<float>(1 + hash % 1000);
    default:
        return (hash & 1 ? -1.0f : 1.0f) * (1.5f + static_cast<float>(hash % 100000));
    }
}

void fillWithGarbage(GuardedBuffer<float>& buffer, std::size_t seed)
{
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = garbageSample(seed + i);
}
} // namespace

GuardedProcessor::GuardedProcessor(PluginInstance& instance, RealtimeObserver* observer)
    : instance(instance), observer(observer)
{
}

void GuardedProcessor::enterRealtime()
{
    if (observer != nullptr)
        observer->enter();
}

void GuardedProcessor::leaveRealtime()
{
    if (observer != nullptr)
        observer->leave();
}

void GuardedProcessor::sendEvents(const VstEvents* list)
{
    if (list == nullptr)
    {
        enterRealtime();
        instance.processEvents(nullptr);
        leaveRealtime();
        return;
    }
    GuardedEvents guarded(*list);
    enterRealtime();
    instance.processEvents(guarded.events());
    leaveRealtime();
    tally.events += std::max(list->numEvents, 0);
}

std::vector<float> GuardedProcessor::render(VstInt32 frames, const BlockLayout& layout)
{
    const std::size_t count = static_cast<std::size_t>(std::max(frames, 0));
    GuardedBuffer<float> left(count, layout.edge);
    GuardedBuffer<float> right(count, layout.edge);
    fillWithGarbage(left, 0);
    fillWithGarbage(right, 1);
    float* outputs[] = {left.data(), right.data()};

    const bool separate = layout.buffers == BufferUse::separate;
    GuardedBuffer<float> input0(separate ? count : 0, layout.edge);
    GuardedBuffer<float> input1(separate ? count : 0, layout.edge);
    // Garbage in the inputs would show in the output if they were read; read-only pages make
    // any write into them fault.
    fillWithGarbage(input0, 2);
    fillWithGarbage(input1, 3);
    input0.makeReadOnly();
    input1.makeReadOnly();
    float* separateInputs[] = {input0.data(), input1.data()};
    float** inputs = separate ? separateInputs : outputs;

    enterRealtime();
    instance.processReplacing(inputs, outputs, frames);
    leaveRealtime();
    ++tally.blocks;
    tally.frames += static_cast<std::int64_t>(count);

    std::vector<float> result(left.begin(), left.end());
    EXPECT_EQ(countInvalidSamples(result), 0u) << "in a block of " << frames << " frames";
    EXPECT_TRUE(sameBits(std::vector<float>(right.begin(), right.end()), result))
        << "the right output differs from the left";
    return result;
}
