#include "bench/BlockCases.h"

#include "host/PluginLibrary.h"
#include "vst/PluginEntry.h"

#include <cstring>
#include <sstream>

namespace
{
// Distinct pitches over three octaves, so every sounding voice computes its own sine.
constexpr int kChord[kMaxSoundingVoices] = {69, 57, 60, 64, 67, 72, 76, 81};
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kControlChange = 0xB0;
constexpr unsigned char kPitchBend = 0xE0;
constexpr unsigned char kModulationWheel = 1;

VstPluginMainProc entryOf(Boundary boundary)
{
    if (boundary == Boundary::linked)
        return pluginEntry;
    static const PluginLibrary library(QUELBOR_MODULE_PATH); // outlives every instance
    return library.entry();
}

// A mod-wheel and a pitch-bend sweep in turns, evenly over the block, in frame order.
void addControlSweep(EventList& list, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const auto offset = static_cast<VstInt32>(i * kBlockFrames / count);
        const auto value = static_cast<unsigned char>(i & 0x7F);
        if (i % 2 == 0)
            list.addMidi(offset, kControlChange, kModulationWheel, value);
        else
            list.addMidi(offset, kPitchBend, value, 0x40);
    }
}

std::uint32_t bitsOf(float sample)
{
    std::uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    return bits;
}

// The first frame at which either output differs in any bit from the bare loop's, or -1.
int firstDifferentFrame(const PluginBlocks& plugin, const BareBlocks& bare)
{
    for (int i = 0; i < kBlockFrames; ++i)
    {
        if (bitsOf(plugin.left()[i]) != bitsOf(bare.left()[i]) ||
            bitsOf(plugin.right()[i]) != bitsOf(bare.right()[i]))
            return i;
    }
    return -1;
}

std::string describeDifference(Boundary boundary, BlockCase blockCase, int block, int frame,
                               const PluginBlocks& plugin, const BareBlocks& bare)
{
    std::ostringstream text;
    text << boundaryName(boundary) << ", " << blockCase.voices << " voices, "
         << blockCase.eventsPerBlock << " events per block: block " << block << ", frame " << frame
         << " is " << std::hexfloat << plugin.left()[frame] << " (left) and "
         << plugin.right()[frame] << " (right) where the bare loop gives " << bare.left()[frame];
    return text.str();
}

std::string findBitDifference(Boundary boundary, BlockCase blockCase, int blocks)
{
    PluginBlocks plugin(boundary, blockCase);
    BareBlocks bare(blockCase);
    for (int block = 0; block < blocks; ++block)
    {
        const int frame = firstDifferentFrame(plugin, bare);
        if (frame >= 0)
            return describeDifference(boundary, blockCase, block, frame, plugin, bare);
        plugin.renderBlock();
        bare.renderBlock();
    }
    return {};
}
} // namespace

const char* boundaryName(Boundary boundary)
{
    return boundary == Boundary::module ? "module" : "linked";
}

PluginBlocks::PluginBlocks(Boundary boundary, BlockCase blockCase)
    : instance(host, entryOf(boundary))
{
    for (auto& buffer : inputs)
        buffer.assign(kBlockFrames, 0.0f);
    for (auto& buffer : outputs)
        buffer.assign(kBlockFrames, 0.0f);
    instance.start(static_cast<float>(kRealTimeRate), kBlockFrames);

    EventList noteOns;
    for (int v = 0; v < blockCase.voices; ++v)
        noteOns.addMidi(0, kNoteOn, static_cast<unsigned char>(kChord[v]), 100);
    process(noteOns.events());

    addControlSweep(blockEvents, blockCase.eventsPerBlock);
    if (!blockEvents.empty())
        events = blockEvents.events();
}

void PluginBlocks::renderBlock()
{
    process(events);
}

void PluginBlocks::sendEvents()
{
    instance.processEvents(events);
}

void PluginBlocks::process(VstEvents* blockEventList)
{
    if (blockEventList != nullptr)
        instance.processEvents(blockEventList);
    float* in[] = {inputs[0].data(), inputs[1].data()};
    float* out[] = {outputs[0].data(), outputs[1].data()};
    instance.processReplacing(in, out, kBlockFrames);
}

BareBlocks::BareBlocks(BlockCase blockCase) : count(blockCase.voices)
{
    for (int v = 0; v < count; ++v)
        voices[v] = BareVoice{kChord[v], 0.0};
    for (auto& buffer : outputs)
        buffer.assign(kBlockFrames, 0.0f);
    renderBlock();
}

void BareBlocks::renderBlock()
{
    renderBareVoices(voices, count, outputs[0].data(), outputs[1].data(), kBlockFrames);
}

std::string findBitDifference(int blocks)
{
    for (const Boundary boundary : {Boundary::module, Boundary::linked})
    {
        for (const int voices : kVoiceCounts)
        {
            for (const int eventsPerBlock : kEventCounts)
            {
                std::string difference =
                    findBitDifference(boundary, BlockCase{voices, eventsPerBlock}, blocks);
                if (!difference.empty())
                    return difference;
            }
        }
    }
    return {};
}
