/*
 * Drives a plug-in instance with event lists and audio blocks held in guarded memory, then checks
 * what it wrote. Each process() call builds a new set of buffers, prefilled with garbage, and
 * keeps it in lastBlock so that the returned pointers outlive the call. Only the plug-in calls
 * themselves run between enterRealtime() and leaveRealtime(); copying, filling and checking stay
 * outside, so an observer doesn't count their allocations. The running tally covers blocks, frames
 * and events.
 */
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
        // One to 1000 times the smallest subnormal, so still far below the smallest normal float.
        return std::numeric_limits<float>::denorm_min() * static_cast<float>(1 + hash % 1000);
    default:
        // Magnitudes run from 1.5 to 100000.5, with the sign taken from the hash's lowest bit.
        return (hash & 1 ? -1.0f : 1.0f) * (1.5f + static_cast<float>(hash % 100000));
    }
}

void fillWithGarbage(GuardedBuffer<float>& buffer, std::size_t seed)
{
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = garbageSample(seed + i);
}
} // namespace

// One block's buffers, each against a guard page at the layout's edge.
struct GuardedProcessor::Buffers
{
    Buffers(std::size_t frames, const BlockLayout& layout)
        : left(frames, layout.edge), right(frames, layout.edge),
          input0(layout.buffers == BufferUse::separate ? frames : 0, layout.edge),
          input1(layout.buffers == BufferUse::separate ? frames : 0, layout.edge)
    {
        fillWithGarbage(left, 0);
        // The different seed shifts the pattern: an unwritten frame 0 holds NaN on the left but
        // infinity on the right.
        fillWithGarbage(right, 1);
        // Garbage in the inputs would show in the output if they were read; read-only pages
        // make any write into them fault.
        fillWithGarbage(input0, 2);
        fillWithGarbage(input1, 3);
        // Must follow the fills, which would themselves fault on read-only pages.
        input0.makeReadOnly();
        input1.makeReadOnly();
    }

    float** inputs(BufferUse buffers)
    {
        return buffers == BufferUse::separate ? separate : outputs;
    }

    GuardedBuffer<float> left;
    GuardedBuffer<float> right;
    GuardedBuffer<float> input0;
    GuardedBuffer<float> input1;
    // Members initialise in declaration order, so these pointer arrays must stay below the buffers
    // they read.
    float* outputs[2] = {left.data(), right.data()};
    float* separate[2] = {input0.data(), input1.data()};
};

GuardedProcessor::GuardedProcessor(PluginInstance& instance, RealtimeObserver* observer)
    : instance(instance), observer(observer)
{
}

// Defined here because unique_ptr can only delete Buffers where its type is complete.
GuardedProcessor::~GuardedProcessor() = default;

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
    // A negative event count adds nothing to the tally.
    tally.events += std::max(list->numEvents, 0);
}

const float* const* GuardedProcessor::process(VstInt32 frames, const BlockLayout& layout)
{
    // A negative count gets empty buffers, yet the plug-in still receives `frames` unchanged.
    const std::size_t count = static_cast<std::size_t>(std::max(frames, 0));
    lastBlock = std::make_unique<Buffers>(count, layout);
    Buffers& block = *lastBlock;

    enterRealtime();
    instance.processReplacing(block.inputs(layout.buffers), block.outputs, frames);
    leaveRealtime();
    ++tally.blocks;
    tally.frames += static_cast<std::int64_t>(count);

    const std::vector<float> left(block.left.begin(), block.left.end());
    EXPECT_EQ(countInvalidSamples(left), 0u) << "in a block of " << frames << " frames";
    EXPECT_TRUE(sameBits(std::vector<float>(block.right.begin(), block.right.end()), left))
        << "the right output differs from the left";
    return block.outputs;
}

std::vector<float> GuardedProcessor::render(VstInt32 frames, const BlockLayout& layout)
{
    const float* const* outputs = process(frames, layout);
    // Takes the length from the buffer, so negative `frames` gives an empty vector.
    return std::vector<float>(outputs[0], outputs[0] + lastBlock->left.size());
}
