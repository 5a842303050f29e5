/*
 * Drives one CLAP plug-in through its life: the constructor loads it, lays out its buffers and
 * activates it, and play starts it, feeds it block by block, then stops and deactivates it.
 * Activation happens in the constructor alone, so a player is good for one play, and a preset has
 * to be applied before it. The plug-in writes into the buffers in `samples`, which the block
 * record and the sink's channel pointers share, so each block overwrites the one before.
 */
#include "tools/render/formats/ClapPlayer.h"

#include "host/ClapState.h"
#include "host/DataByte.h"
#include "host/HostError.h"
#include "midi/PackedMidiMsg.h"
#include "tools/render/formats/PresetFile.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace
{
// The note input a render sends its events to, MIDI (clapMidi's port) or CLAP notes: the first.
constexpr std::int16_t kNotePort = 0;
} // namespace

// The try covers the member initialisers too, so a HostError from loading the library is reworded
// like one from the body. By the time the handler runs the members are gone; `path` there is the
// parameter.
ClapPlayer::ClapPlayer(const std::string& path, float sampleRate, int blockSize)
try : path(path), blockSize(blockSize), library(path), host(kRendererName)
{
    const clap_plugin_factory& factory = library.factory();
    if (factory.get_plugin_count(&factory) == 0)
        throw std::runtime_error(path + ": the CLAP library holds no plug-in");
    const clap_plugin_descriptor* descriptor = factory.get_plugin_descriptor(&factory, 0);
    if (descriptor == nullptr || descriptor->id == nullptr)
        throw std::runtime_error(path + ": the CLAP library gives no descriptor for its plug-in");
    instance = std::make_unique<ClapInstance>(library, host, descriptor->id);
    // Comes before activation, so a plug-in with too many outputs or no note input is turned down
    // without being activated.
    findPorts();
    // The frame range runs from 1 to blockSize, which allows for blocks shorter than the full
    // size.
    if (!instance->activate(sampleRate, 1, static_cast<std::uint32_t>(blockSize)))
        throw std::runtime_error(path + ": the CLAP plug-in refused to be activated");
}
catch (const HostError& error)
{
    throw std::runtime_error(aboutPlugin(path, error.what()));
}

ClapPlayer::~ClapPlayer() = default;

// Allocates a buffer for each output channel, hands the pointers to the block record port by port,
// and settles which kind of event the note input gets.
void ClapPlayer::findPorts()
{
    const auto* audioPorts = instance->extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    const std::uint32_t ports =
        audioPorts != nullptr ? audioPorts->count(instance->plugin(), false) : 0;
    if (ports > kMostPorts)
        throw std::runtime_error(path + ": the CLAP plug-in declares " + std::to_string(ports) +
                                 " output ports, more than the " + std::to_string(kMostPorts) +
                                 " a render takes");
    std::vector<std::vector<float*>> portChannels(ports);
    for (std::uint32_t port = 0; port < ports; ++port)
    {
        clap_audio_port_info info{};
        // A port that gives no information keeps its place in the list with no channels, so the
        // later ports keep their indices.
        if (!audioPorts->get(instance->plugin(), port, false, &info))
            continue;
        // Summed in 64 bits and checked before allocating: 2 channels plus a declared 4294967295
        // make 4294967297 here, where 32 bits would wrap to 1 and pass.
        if (channelCount + std::int64_t{info.channel_count} > kMostOutputs)
            throw std::runtime_error(
                path + ": the CLAP plug-in declares " +
                std::to_string(channelCount + std::int64_t{info.channel_count}) +
                " output channels by its port " + std::to_string(port) + ", more than the " +
                std::to_string(kMostOutputs) + " a render takes");
        for (std::uint32_t channel = 0; channel < info.channel_count; ++channel)
            samples.emplace_back(static_cast<std::size_t>(blockSize), 0.0f);
        channelCount += static_cast<int>(info.channel_count);
        portChannels[port].resize(info.channel_count);
    }
    // Runs on across ports, so two stereo ports take samples 0 and 1, then 2 and 3. The block
    // keeps these pointers, so the buffers must not be resized from here on.
    std::size_t next = 0;
    for (std::vector<float*>& channels : portChannels)
        for (float*& channel : channels)
            channel = samples[next++].data();
    block = std::make_unique<ClapBlock>(std::move(portChannels), 0, nullptr);
    const auto* notePorts = instance->extension<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
    if (notePorts == nullptr || notePorts->count(instance->plugin(), true) == 0)
        throw std::runtime_error(path + ": the CLAP plug-in has no note input");
    clap_note_port_info note{};
    notePorts->get(instance->plugin(), kNotePort, true, &note);
    // MIDI is preferred whenever the port takes it, since it also carries controllers and pitch
    // bend, which fillEvents drops when it sends CLAP notes.
    sendsMidi = (note.supported_dialects & CLAP_NOTE_DIALECT_MIDI) != 0;
}

std::int64_t ClapPlayer::latency() const
{
    return declaredLatency;
}

// Errors here begin with the preset's path, not the plug-in's, since that is the file they
// concern.
void ClapPlayer::applyPreset(const std::string& preset)
{
    std::vector<unsigned char> bytes;
    try
    {
        bytes = readPresetFile(preset);
    }
    catch (const std::runtime_error& error)
    {
        throw std::runtime_error(preset + ": " + error.what());
    }
    const auto* state = instance->extension<clap_plugin_state>(CLAP_EXT_STATE);
    if (state == nullptr)
        throw std::runtime_error(preset + ": the CLAP plug-in has no state extension (" +
                                 CLAP_EXT_STATE + ") to load it");
    const ClapStateStream stream(bytes);
    if (!state->load(instance->plugin(), stream.stream()))
        throw std::runtime_error(preset + ": the CLAP plug-in refused the state");
}

std::string ClapPlayer::description()
{
    const clap_plugin_descriptor& descriptor = *instance->plugin()->desc;
    std::ostringstream lines;
    // A descriptor may leave fields null, and streaming a null char pointer is undefined, so those
    // print as empty.
    const auto text = [](const char* value) { return value != nullptr ? value : ""; };
    lines << "name:        " << text(descriptor.name) << '\n'
          << "id:          " << text(descriptor.id) << '\n'
          << "vendor:      " << text(descriptor.vendor) << '\n'
          << "version:     " << text(descriptor.version) << '\n'
          << "outputs:     " << channelCount << '\n';
    return lines.str();
}

std::string ClapPlayer::name()
{
    const char* given = instance->plugin()->desc->name;
    return given != nullptr ? given : "";
}

// Returns an empty string for an instrument, else the reason it is not one. The feature list ends
// with a null pointer, and the list itself may be null.
std::string ClapPlayer::notAnInstrument()
{
    const char* const* features = instance->plugin()->desc->features;
    for (; features != nullptr && *features != nullptr; ++features)
        if (std::string(*features) == CLAP_PLUGIN_FEATURE_INSTRUMENT)
            return {};
    return "the CLAP plug-in does not declare the feature \"instrument\" (an effect)";
}

// Expects each event to hold at least its status byte. The count covers events that reached the
// list: a note on, a controller and a note off count 3 as MIDI but 2 as CLAP notes.
std::int64_t ClapPlayer::fillEvents(ClapEventList& list, const FixedBlock& block) const
{
    std::int64_t sent = 0;
    for (const TimedEvent* event = block.firstEvent; event != block.endEvent; ++event)
    {
        const std::vector<unsigned char>& bytes = event->bytes;
        const std::uint32_t time = block.offsetOf(*event);
        const unsigned char status = bytes.front();
        if (status >= kMidiSystem)
            continue;
        const unsigned char type = status & kMidiTypeMask;
        // Channel messages differ in length, so an absent data byte reads as 0; a program change,
        // for one, has no second.
        const unsigned char data1 = bytes.size() > 1 ? bytes[1] : 0;
        const unsigned char data2 = bytes.size() > 2 ? bytes[2] : 0;
        if (sendsMidi)
            list.add(clapMidi(time, status, data1, data2));
        else if (type == kMidiNoteOn || type == kMidiNoteOff)
        {
            // In MIDI a note on with velocity 0 means note off, so 0x90 60 0 becomes
            // CLAP_EVENT_NOTE_OFF for key 60.
            const bool on = type == kMidiNoteOn && data2 > 0;
            list.add(clapNote(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, time,
                              static_cast<std::int16_t>(status & kMidiChannelMask), data1,
                              unitOfDataByte(data2), kNotePort));
        }
        else
            continue;
        ++sent;
    }
    return sent;
}

std::int64_t ClapPlayer::renderBlock(const FixedBlock& frames)
{
    // Lives until process() has returned, because the process record points into it; the next
    // block sets in_events afresh.
    ClapEventList list;
    const std::int64_t sent = fillEvents(list, frames);
    clap_process& process = block->record();
    process.steady_time = frames.start;
    process.frames_count = frames.frames;
    process.in_events = list.inputs();
    // Only an error ends the render. A plug-in that asks to sleep is still called for the next
    // block, so later notes reach it.
    if (instance->process(process) == CLAP_PROCESS_ERROR)
        throw std::runtime_error(path + ": the CLAP plug-in's process failed at frame " +
                                 std::to_string(frames.start));
    return sent;
}

RenderStats ClapPlayer::play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                             const BlockSink& sink,
                             const std::function<void(std::int64_t)>& progress)
{
    // These point at the same buffers the block record writes to, so the sink sees each block in
    // place and must use it before the next.
    std::vector<const float*> channels(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        channels[i] = samples[i].data();
    // Active since it was made: what it declares now holds until it is deactivated.
    const auto* delay = instance->extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
    declaredLatency =
        delay != nullptr && delay->get != nullptr ? delay->get(instance->plugin()) : 0;
    if (!instance->startProcessing())
        throw std::runtime_error(path + ": the CLAP plug-in refused to start processing");
    const RenderStats stats =
        playFixedBlocks(events, totalFrames, blockSize, channels, sink, progress,
                        [this](const FixedBlock& block) { return renderBlock(block); });
    // CLAP wants processing stopped before the plug-in is deactivated, so the order of these two
    // calls matters.
    instance->stopProcessing();
    instance->deactivate();
    return stats;
}
