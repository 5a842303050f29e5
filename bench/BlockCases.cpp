/*
 * Renders the same chord through the instrument behind each plug-in format and through the bare
 * loop, and compares the outputs bit for bit. A renderer's constructor starts its instance, plays
 * the note-ons as a first block and then sets up the events that renderBlock repeats, so a new
 * renderer already holds one block of output. The bare loop knows just notes and elapsed frames,
 * so the outputs match only while the repeated events leave the sound unchanged. The plug-in
 * binaries are loaded on first use and shared by later instances.
 */
#include "bench/BlockCases.h"

#include "host/OfflineRender.h"
#include "host/PluginLibrary.h"
#include "midi/PackedMidiMsg.h"
#include "vst/PluginEntry.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace
{
// Distinct pitches over three octaves, so every sounding voice computes its own sine.
constexpr int kChord[kMaxSoundingVoices] = {69, 57, 60, 64, 67, 72, 76, 81};
constexpr unsigned char kModulationWheel = 1;
// What the benchmarks' hosts tell a plug-in that asks for its host's name.
constexpr const char* kBenchmarkHostName = "quelbor benchmarks";

// The linked entry is the one built into this program, while the module entry comes from a library
// loaded at the first request for it.
VstPluginMainProc entryOf(Boundary boundary)
{
    if (boundary == Boundary::linked)
        return pluginEntry;
    static const PluginLibrary library(QUELBOR_MODULE_PATH); // outlives every instance
    return library.entry();
}

// The note-ons at frame 0 that start the case's voices.
std::vector<TimedEvent> noteOns(BlockCase blockCase)
{
    // blockCase.voices must not exceed kMaxSoundingVoices, because it indexes kChord directly.
    std::vector<TimedEvent> events;
    for (int v = 0; v < blockCase.voices; ++v)
        events.push_back({0, {kMidiNoteOn, static_cast<unsigned char>(kChord[v]), 100}});
    return events;
}

// The case's events evenly over the block, in frame order: a mod-wheel and a pitch-bend sweep in
// turns, or a pressure sweep over the chord's notes.
std::vector<TimedEvent> blockEventsOf(BlockCase blockCase)
{
    std::vector<TimedEvent> events;
    for (int i = 0; i < blockCase.eventsPerBlock; ++i)
    {
        // Multiplying before dividing spreads the remainder: in a block of 512 frames, three
        // events would fall at 0, 170 and 341. Since i stays below eventsPerBlock, the offset
        // stays inside the block, and with no events the loop never reaches the division.
        const std::int64_t offset = i * kBlockFrames / blockCase.eventsPerBlock;
        // MIDI data bytes have seven bits, so the sweep wraps from 127 to 0 at the 129th event. As
        // the low byte of a pitch bend under the high byte 0x40, it moves the bend just above the
        // centre, 8192.
        const auto value = static_cast<unsigned char>(i & 0x7F);
        if (blockCase.kind == BlockEvents::pressure)
            events.push_back({offset,
                              {kMidiPolyPressure,
                               static_cast<unsigned char>(kChord[i % kMaxSoundingVoices]), value}});
        else if (i % 2 == 0)
            events.push_back({offset, {kMidiControlChange, kModulationWheel, value}});
        else
            events.push_back({offset, {kMidiPitchBend, value, 0x40}});
    }
    return events;
}

void addEvents(EventList& list, const std::vector<TimedEvent>& events)
{
    for (const TimedEvent& event : events)
        list.addBytes(static_cast<VstInt32>(event.frame), event.bytes);
}

// The instances and sequenceOf share this one plugin, so the URIDs written into a sequence are
// those of the plugin that reads it.
Lv2Plugin& builtLv2Plugin()
{
    static Lv2Plugin plugin(QUELBOR_LV2_PATH, QUELBOR_LV2_URI); // outlives every instance
    return plugin;
}

const ClapLibrary& builtClapLibrary()
{
    static const ClapLibrary library(QUELBOR_CLAP_PATH); // outlives every instance
    return library;
}

void addClapEvents(ClapEventList& list, const std::vector<TimedEvent>& events)
{
    for (const TimedEvent& event : events)
        list.add(clapMidi(static_cast<std::uint32_t>(event.frame), event.bytes[0], event.bytes[1],
                          event.bytes[2]));
}

std::vector<std::uint64_t> sequenceOf(const std::vector<TimedEvent>& events)
{
    std::vector<SequenceEvent> atoms;
    for (const TimedEvent& event : events)
        atoms.push_back({event.frame, event.bytes});
    const std::size_t bytes = sequenceBytes(atoms);
    // LV2 atoms need 8-byte alignment, which 64-bit words give. The count rounds up, so 42 bytes
    // take 6 words, while writeSequence is still told the exact byte size.
    std::vector<std::uint64_t> sequence((bytes + 7) / 8);
    writeSequence(builtLv2Plugin().urids(), atoms, sequence.data(), bytes);
    return sequence;
}

Vst3Module& builtVst3Module()
{
    static Vst3Module module(QUELBOR_VST3_BUNDLE); // outlives every instance
    return module;
}

void addEvents(Vst3EventList& list, const std::vector<TimedEvent>& events)
{
    for (const TimedEvent& event : events)
        list.addMidi(static_cast<vst3::int32>(event.frame), event.bytes);
}

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 count as different, and a NaN
// equals another with the same bits.
std::uint32_t bitsOf(float sample)
{
    std::uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    return bits;
}

// The first frame at which either output differs in any bit from the bare loop's, or -1.
int firstDifferentFrame(const BlockOutputs& plugin, const BlockOutputs& bare)
{
    for (int i = 0; i < kBlockFrames; ++i)
    {
        if (bitsOf(plugin.left()[i]) != bitsOf(bare.left()[i]) ||
            bitsOf(plugin.right()[i]) != bitsOf(bare.right()[i]))
            return i;
    }
    return -1;
}

std::string describeDifference(const char* renderer, BlockCase blockCase, int block, int frame,
                               const BlockOutputs& plugin, const BlockOutputs& bare)
{
    std::ostringstream text;
    // Hexfloat prints the exact value, so a difference in the last bit stays visible. One bare
    // value is enough because that loop writes the same sample to both channels.
    text << renderer << ", " << blockCase.voices << " voices, " << blockCase.eventsPerBlock
         << " events per block: block " << block << ", frame " << frame << " is " << std::hexfloat
         << plugin.left()[frame] << " (left) and " << plugin.right()[frame]
         << " (right) where the bare loop gives " << bare.left()[frame];
    return text.str();
}

// Compares before rendering, so block 0 is the note-on block from the constructors. With blocks =
// 3 it checks blocks 0, 1 and 2; the block rendered after the last check is not compared. The
// reference binds to the caller's temporary in place, so a renderer whose instance points into its
// own buffers is not moved.
template <typename Renderer>
std::string findBitDifference(const char* renderer, Renderer&& plugin, BlockCase blockCase,
                              int blocks)
{
    BareBlocks bare(blockCase);
    for (int block = 0; block < blocks; ++block)
    {
        const int frame = firstDifferentFrame(plugin, bare);
        if (frame >= 0)
            return describeDifference(renderer, blockCase, block, frame, plugin, bare);
        plugin.renderBlock();
        bare.renderBlock();
    }
    return {};
}

std::string findBitDifference(BlockCase blockCase, int blocks)
{
    for (const Boundary boundary : {Boundary::module, Boundary::linked})
    {
        std::string difference = findBitDifference(
            boundaryName(boundary), PluginBlocks(boundary, blockCase), blockCase, blocks);
        if (!difference.empty())
            return difference;
    }
    std::string difference = findBitDifference("lv2", Lv2Blocks(blockCase), blockCase, blocks);
    if (!difference.empty())
        return difference;
    difference = findBitDifference("clap", ClapBlocks(blockCase), blockCase, blocks);
    if (!difference.empty())
        return difference;
    // A VST3 host delivers controllers and pitch bend as parameter changes, not as events, so this
    // format gets poly pressure, which its event list can carry.
    BlockCase pressureCase = blockCase;
    pressureCase.kind = BlockEvents::pressure;
    return findBitDifference("vst3", Vst3Blocks(pressureCase), pressureCase, blocks);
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
    instance.start(static_cast<float>(kRealTimeRate), kBlockFrames);

    EventList firstEvents;
    addEvents(firstEvents, noteOns(blockCase));
    process(firstEvents.events());

    addEvents(blockEvents, blockEventsOf(blockCase));
    // Without block events the pointer keeps its initial value; process skips the event call when
    // it is null.
    if (!blockEvents.empty())
        events = blockEvents.events();
}

void PluginBlocks::renderBlock()
{
    process(events);
}

// Hands over the events with no audio call after them, and without the null check in process.
void PluginBlocks::sendEvents()
{
    instance.processEvents(events);
}

void PluginBlocks::process(VstEvents* blockEventList)
{
    // Events go first because their frame offsets refer to the next processed block.
    if (blockEventList != nullptr)
        instance.processEvents(blockEventList);
    float* in[] = {inputs[0].data(), inputs[1].data()};
    float* out[] = {outputs[0].data(), outputs[1].data()};
    instance.processReplacing(in, out, kBlockFrames);
}

Lv2Blocks::Lv2Blocks(BlockCase blockCase)
    : instance(builtLv2Plugin(), kRealTimeRate), blockSequence(sequenceOf(blockEventsOf(blockCase)))
{
    instance.connectOutputs(outputs[0].data(), outputs[1].data());
    instance.activate();
    std::vector<std::uint64_t> firstSequence = sequenceOf(noteOns(blockCase));
    connect(firstSequence);
    renderBlock();
    // The port keeps the address it was given, so it must leave firstSequence before that local
    // vector is destroyed.
    connect(blockSequence);
}

void Lv2Blocks::connect(std::vector<std::uint64_t>& sequence)
{
    instance.connectSequence(reinterpret_cast<const LV2_Atom_Sequence*>(sequence.data()));
}

void Lv2Blocks::renderBlock()
{
    instance.run(kBlockFrames);
}

// The block record takes its event inputs while blockEvents is still empty and relies on seeing
// the events added at the end. The note-ons go through a separate record, so they are not
// repeated.
ClapBlocks::ClapBlocks(BlockCase blockCase)
    : host(kBenchmarkHostName), instance(builtClapLibrary(), host, QUELBOR_CLAP_ID),
      block(outputs[0].data(), outputs[1].data(), kBlockFrames, blockEvents.inputs())
{
    // CLAP requires activation, then the start of processing, before the first process call. If
    // activation fails, starting is not tried.
    if (!instance.activate(kRealTimeRate, kBlockFrames, kBlockFrames) ||
        !instance.startProcessing())
        throw std::runtime_error("the CLAP instance would not start");
    ClapEventList firstEvents;
    addClapEvents(firstEvents, noteOns(blockCase));
    ClapBlock first(outputs[0].data(), outputs[1].data(), kBlockFrames, firstEvents.inputs());
    instance.process(first.record());
    addClapEvents(blockEvents, blockEventsOf(blockCase));
}

void ClapBlocks::renderBlock()
{
    instance.process(block.record());
}

Vst3Blocks::Vst3Blocks(BlockCase blockCase) : plugin(builtVst3Module(), kBenchmarkHostName)
{
    plugin.start(kRealTimeRate, kBlockFrames);
    Vst3EventList firstEvents;
    addEvents(firstEvents, noteOns(blockCase));
    plugin.process(kBlockFrames, outputs[0].data(), outputs[1].data(), &firstEvents);
    addEvents(blockEvents, blockEventsOf(blockCase));
}

void Vst3Blocks::renderBlock()
{
    plugin.process(kBlockFrames, outputs[0].data(), outputs[1].data(), &blockEvents);
}

// Counters start at zero and advance through one block here, matching the plug-ins' note-ons at
// frame 0 of their first block.
BareBlocks::BareBlocks(BlockCase blockCase) : count(blockCase.voices)
{
    for (int v = 0; v < count; ++v)
        voices[v] = BareVoice{kChord[v], 0.0};
    renderBlock();
}

void BareBlocks::renderBlock()
{
    renderBareVoices(voices, count, outputs[0].data(), outputs[1].data(), kBlockFrames);
}

// Tries each voice count with each event count on newly built renderers, and stops at the first
// difference. An empty string means that none was found.
std::string findBitDifference(int blocks)
{
    for (const int voices : kVoiceCounts)
    {
        for (const int eventsPerBlock : kEventCounts)
        {
            std::string difference = findBitDifference(BlockCase{voices, eventsPerBlock}, blocks);
            if (!difference.empty())
                return difference;
        }
    }
    return {};
}
