/*
 * Builds repeatable random MIDI and renders it through the built module under changing block
 * sizes, buffer layouts and host settings. busyTimeline draws the messages and tracks held notes
 * so that releases can match earlier presses. For a render, renderTimeline hands renderOffline a
 * PlannedBlocks, which asks the case's plan for each block, remembers its layout and passes events
 * and audio on to the guarded processor. Everything random comes from a seed or a block index, so
 * each case sees the same input on every run of a build.
 */
#include "tests/validator/ProcessingCases.h"

#include "host/PluginLibrary.h"
#include "tests/support/HostEvents.h"
#include "tests/support/RenderFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
using Bytes = std::vector<unsigned char>;

// The random block sizes stay below this, so that a piece is cut into many blocks.
constexpr VstInt32 kRandomBlockLimit = 8192;

// The standard fixes the output of mt19937 but not that of the library's distributions, so taking
// the raw output modulo `limit` gives the same messages for a seed everywhere. `limit` must lie
// from 1 to 256: 0 would divide by zero, and results above 255 would be cut to a byte.
unsigned char below(std::mt19937& random, unsigned limit)
{
    return static_cast<unsigned char>(random() % limit);
}

unsigned char anyNote(std::mt19937& random)
{
    // One note in sixteen has a data byte above 127, which the decoder passes on unmasked.
    return below(random, 16) == 0 ? static_cast<unsigned char>(128 + below(random, 128))
                                  : below(random, 128);
}

// A note-on of `note` on any channel at any velocity but 0; the note is held from then on.
Bytes press(std::mt19937& random, std::vector<unsigned char>& held, unsigned char note)
{
    // A note already held is added again, and each entry then takes a release of its own.
    held.push_back(note);
    return {static_cast<unsigned char>(0x90 | below(random, 16)), note,
            static_cast<unsigned char>(1 + below(random, 127))};
}

// A note-off, or a note-on of velocity 0, for a held note, or for any note when none is held.
Bytes release(std::mt19937& random, std::vector<unsigned char>& held)
{
    unsigned char note = anyNote(random);
    if (!held.empty())
    {
        // Picks any held note, not the oldest, and removes just that one entry if the note is held
        // twice.
        const std::size_t which = random() % held.size();
        note = held[which];
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
    }
    // Drawn afresh, so a release may come on another channel than its press.
    const unsigned char channel = below(random, 16);
    if (below(random, 2) == 0)
        return {static_cast<unsigned char>(0x80 | channel), note, below(random, 128)};
    return {static_cast<unsigned char>(0x90 | channel), note, 0};
}

Bytes otherMessage(std::mt19937& random)
{
    static const unsigned char kSystem[] = {0xF1, 0xF2, 0xF3, 0xF6, 0xF8, 0xFA,
                                            0xFC, 0xFE, 0xFF, 0xF4, 0xF9, 0xFD};
    static const unsigned char kChannelTypes[] = {0xA0, 0xB0, 0xC0, 0xD0, 0xE0};
    // One message in four is a system message. It gets two data bytes whatever its status, even
    // 0xF8, which takes none in MIDI.
    if (below(random, 4) == 0)
        return {kSystem[random() % sizeof kSystem], below(random, 128), below(random, 128)};
    // Data bytes run over the whole 0 to 255 here, not just the 0 to 127 that MIDI allows.
    return {static_cast<unsigned char>(kChannelTypes[random() % sizeof kChannelTypes] |
                                       below(random, 16)),
            static_cast<unsigned char>(random() % 256), static_cast<unsigned char>(random() % 256)};
}

// Of 20 equally likely kinds, 0 to 8 press any note, 9 to 13 release one, 14 to 18 send something
// else and 19 presses note 0 or 127. Ten presses to five releases make the held notes pile up as
// the piece goes on.
Bytes nextMessage(std::mt19937& random, std::vector<unsigned char>& held)
{
    const unsigned kind = below(random, 20);
    if (kind < 9)
        return press(random, held, anyNote(random));
    if (kind < 14)
        return release(random, held);
    if (kind < 19)
        return otherMessage(random);
    return press(random, held, below(random, 2) == 0 ? 0 : 127);
}

// Mostly short gaps, and now and then a long hold that blocks of 8192 frames or more render in
// one piece.
std::int64_t nextGap(std::mt19937& random)
{
    // The long gap is 8192 to 16383 frames, about one in 48.
    if (below(random, 48) == 0)
        return kRandomBlockLimit + random() % kRandomBlockLimit;
    // Never 0, or busyTimeline's loop could stay on one frame.
    return 1 + random() % 400;
}

// Even blocks lie against the end guard and odd ones against the start. With changingBlockSize the
// listed sizes fall on even indexes, so they get the end and the random sizes the start.
BlockLayout alternatingEdges(int index, BufferUse buffers)
{
    return {buffers, index % 2 == 0 ? GuardedEdge::end : GuardedEdge::start};
}

const float kHostRates[] = {11025.0f, 22050.0f, 32000.0f,  44100.0f, 48000.0f,
                            88200.0f, 96000.0f, 176400.0f, 192000.0f};

// Wraps round the nine rates: block 8 gets 192000 and block 9 is back at 11025.
float hostRate(int index)
{
    return kHostRates[index % (sizeof kHostRates / sizeof kHostRates[0])];
}

// The blocks a plan chooses, processed in the processor's guarded buffers.
class PlannedBlocks : public BlockHost
{
public:
    PlannedBlocks(GuardedProcessor& processor, const BlockPlan& plan)
        : processor(processor), plan(plan)
    {
    }

    // Runs the plan, which may send the instance requests first, and keeps the layout for the
    // processBlock call that follows.
    VstInt32 planBlock(int index, PluginInstance& instance) override
    {
        const Block block = plan(index, instance);
        layout = block.layout;
        return block.frames;
    }

    void sendEvents(PluginInstance&, VstEvents* events) override { processor.sendEvents(events); }

    // Uses the frame count it is given, not the planned one, because the renderer may have cut the
    // block short.
    const float* const* processBlock(PluginInstance&, VstInt32 frames) override
    {
        return processor.process(frames, layout);
    }

private:
    GuardedProcessor& processor;
    // Held by reference, so the plan must outlive this object.
    const BlockPlan& plan;
    BlockLayout layout;
};

} // namespace

// The host is declared first and so exists before the instance that refers to it.
StartedInstance::StartedInstance(PluginLibrary& library, VstInt32 blockSize,
                                 RealtimeObserver* observer)
    : instance(host, library.entry()), processor(instance, observer)
{
    instance.start(44100.0f, blockSize);
}

std::vector<TimedEvent> busyTimeline(std::int64_t totalFrames, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned char> held;
    std::vector<TimedEvent> timeline;
    for (std::int64_t frame = 0; frame < totalFrames; frame += nextGap(random))
    {
        // One time in eight a frame gets 2 to 6 messages instead of 1. They stay in the order
        // drawn, so the timeline is sorted by frame.
        const int pile = below(random, 8) == 0 ? 2 + below(random, 5) : 1;
        for (int i = 0; i < pile; ++i)
            timeline.push_back({frame, nextMessage(random, held)});
    }
    return timeline;
}

VstInt32 changingBlockSize(int index)
{
    static const VstInt32 kSizes[] = {1, 2, 137, 157, 512, 4096, kRandomBlockLimit, kLargestBlock,
                                      0};
    // Indexes 0, 2, 4 give 1, 2, 137; index 16 gives 0 and index 18 starts again at 1.
    if (index % 2 == 0)
        return kSizes[(index / 2) % (sizeof kSizes / sizeof kSizes[0])];
    // Seeding with the index makes the size depend on nothing else, so all the cases that call
    // this cut the piece at the same sizes. Both 0 and 8192 can come up.
    std::mt19937 random(static_cast<unsigned>(index));
    return std::uniform_int_distribution<VstInt32>(0, kRandomBlockLimit)(random);
}

const std::vector<ProcessingCase>& processingCases()
{
    static const std::vector<ProcessingCase> cases = {
        {"ChangingBlockSizes",
         [](int index, PluginInstance&) {
             return Block{changingBlockSize(index), alternatingEdges(index, BufferUse::separate)};
         }},
        {"InPlace",
         [](int index, PluginInstance&) {
             return Block{changingBlockSize(index), alternatingEdges(index, BufferUse::inPlace)};
         }},
        {"InPlaceAndSeparateInTurn",
         [](int index, PluginInstance&)
         {
             // Blocks 0, 3, 6 and so on are in place. As the edges alternate by twos, the mix of
             // layouts repeats every six blocks.
             const BufferUse buffers = index % 3 == 0 ? BufferUse::inPlace : BufferUse::separate;
             return Block{changingBlockSize(index), alternatingEdges(index, buffers)};
         }},
        {"HostRateSetBetweenBlocks",
         [](int index, PluginInstance& instance)
         {
             // Sent while the instance is running, with no stop around it.
             instance.dispatch(effSetSampleRate, 0, 0, nullptr, hostRate(index));
             return Block{changingBlockSize(index), alternatingEdges(index, BufferUse::separate)};
         }},
        {"HostRateSetWhileSuspended",
         [](int index, PluginInstance& instance)
         {
             // Stops and restarts the instance before each block. The output is still compared bit
             // for bit with the plain render, so notes sounding across the restart must carry on
             // unchanged.
             instance.stop();
             instance.dispatch(effSetSampleRate, 0, 0, nullptr, hostRate(index));
             instance.dispatch(effSetBlockSize, 0, kLargestBlock);
             instance.dispatch(effMainsChanged, 0, 1);
             instance.dispatch(effStartProcess);
             return Block{changingBlockSize(index), alternatingEdges(index, BufferUse::inPlace)};
         }},
    };
    return cases;
}

BlockPlan fixedBlocks(VstInt32 frames)
{
    // Captures `frames` by value, as the plan outlives this call.
    return [frames](int, PluginInstance&) { return Block{frames, {}}; };
}

std::vector<float> renderTimeline(GuardedProcessor& processor, PluginInstance& instance,
                                  const std::vector<TimedEvent>& timeline, std::int64_t totalFrames,
                                  const BlockPlan& plan)
{
    PlannedBlocks blocks(processor, plan);
    RenderSettings settings;
    settings.totalFrames = totalFrames;
    settings.blockSize = kLargestBlock;
    settings.maxEventsPerBlock = Quelbor::kMaxEventsPerCall;
    settings.blockHost = &blocks;
    // A failed check here does not end the render: the samples are returned all the same, and the
    // test is marked as failed. Only the left channel is returned.
    const RenderResult result = renderOffline(instance, timeline, settings);
    EXPECT_EQ(result.eventsSent, static_cast<std::int64_t>(timeline.size()))
        << "events left unsent";
    return result.left;
}

std::vector<float> renderCase(PluginLibrary& library, const ProcessingCase& processingCase,
                              const std::vector<TimedEvent>& timeline, std::int64_t totalFrames,
                              RealtimeObserver* observer, ProcessingCounts& counts)
{
    StartedInstance started(library, kLargestBlock, observer);
    std::vector<float> output = renderTimeline(started.processor, started.instance, timeline,
                                               totalFrames, processingCase.plan);
    // Replaces what `counts` held, so a caller that wants totals adds them up itself.
    counts = started.processor.counts();
    return output;
}

void sendEveryStatusWithEveryDataByte(GuardedProcessor& processor)
{
    constexpr VstInt32 kFrames = 64;
    constexpr int kHalf = 128; // half the data bytes per list keeps every event in the queue
    for (int status = 0; status < 256; ++status)
    {
        for (const int firstData : {0, kHalf})
        {
            for (const bool mirrored : {false, true})
            {
                EventList list;
                for (int data = firstData; data < firstData + kHalf; ++data)
                {
                    // Offsets run from -8 to 71: data 0 gives -8, 11 gives 69 and 12 falls back to
                    // -4. Some thus lie before the block and some past its 64 frames.
                    const VstInt32 offset = (data * 7) % 80 - 8;
                    list.addMidi(offset, static_cast<unsigned char>(status),
                                 static_cast<unsigned char>(data),
                                 static_cast<unsigned char>(mirrored ? 255 - data : data));
                }
                processor.sendEvents(list.events());
                // Rendering after each list lets the queue empty before the next one arrives.
                processor.render(kFrames, alternatingEdges(status, BufferUse::separate));
            }
        }
    }
    // Each note-off releases one voice, so eight rounds free all eight whatever they sound.
    for (int round = 0; round < 8; ++round)
    {
        for (const int firstNote : {0, 128})
        {
            EventList offs;
            for (int note = firstNote; note < firstNote + 128; ++note)
                offs.addMidi(0, 0x80, static_cast<unsigned char>(note));
            processor.sendEvents(offs.events());
            processor.render(1, {});
        }
    }
}

// Goes without the guarded processor and block plans, so the reference does not depend on what the
// cases exercise.
std::vector<float> referenceRender(PluginLibrary& library, const std::vector<TimedEvent>& timeline,
                                   std::int64_t totalFrames)
{
    Host host;
    PluginInstance instance(host, library.entry());
    instance.start(44100.0f, 512);
    return renderFrames(instance, timeline, totalFrames).left;
}

// An empty block counts as silent, which zero-frame blocks rely on; a NaN does not.
bool isSilent(const std::vector<float>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}
