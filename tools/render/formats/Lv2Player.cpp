/*
 * Runs an LV2 instrument as a Player. The constructor finds the plug-in, makes its instance,
 * connects its ports to buffers the player owns and then restores the default state. The plug-in
 * keeps the addresses it was given, so the audio, CV and control buffers must not move afterwards;
 * just the MIDI sequence is rebuilt and connected again for each block. play() activates the
 * instance, lets playFixedBlocks call renderBlock() for block after block, and reads the latency
 * port before it deactivates. Presets reach the plug-in through setPortValue(), which writes into
 * the connected control values.
 */
#include "tools/render/formats/Lv2Player.h"

#include "tools/render/formats/PluginPaths.h"

#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace
{
// The room each atom output has for what the plug-in writes there in one block.
constexpr std::size_t kAtomOutputBytes = 1 << 16;
// A latency port's value past this (an hour at 192 kHz, about) is taken for no count of frames.
constexpr float kLongestLatency = 7.0e8f;

std::string text(const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string(node) : "";
}

// With a URI the plug-in is looked up along the LV2 path; otherwise `where` is taken for the
// bundle's folder.
std::unique_ptr<Lv2Plugin> found(const std::string& where)
{
    if (isUri(where))
        return std::make_unique<Lv2Plugin>(lv2PathOfEnvironment(), where);
    return std::make_unique<Lv2Plugin>(where);
}
} // namespace

std::string lv2PathOfEnvironment()
{
    const char* path = std::getenv("LV2_PATH");
    if (path == nullptr)
        return "";
    // The folders are joined again with colons: from /home/me, "a:/b" becomes "/home/me/a:/b".
    std::string absolute;
    for (const std::string& folder : searchPathFolders(path))
        absolute += (absolute.empty() ? "" : ":") + std::filesystem::absolute(folder).string();
    return absolute;
}

// The members are made in the order the class declares them, which matters: the instance and the
// writer are built from the plug-in, and the instance is destroyed before it. The handler covers
// the initialisers too, and uses the parameter `where` alone, since the members are gone by the
// time it runs.
Lv2Player::Lv2Player(const std::string& where, float sampleRate, int blockSize)
try : blockSize(blockSize), plugin(found(where)),
    instance(std::make_unique<Lv2Instance>(*plugin, sampleRate, Lv2BlockLengths{1, blockSize})),
    writer(std::make_unique<SequenceWriter>(plugin->urids())),
    midiEvent(plugin->urids().map(LV2_MIDI__MidiEvent))
{
    // Must come before the state is restored: setPortValue() writes into `controls`, which is
    // empty until the ports are connected.
    connectPorts();
    instance->restore(Lv2State::defaultOf(*plugin),
                      [this](const char* symbol, const void* value, LV2_URID type)
                      { setPortValue(symbol, value, type); });
}
catch (const std::runtime_error& error)
{
    throw std::runtime_error(where + ": " + error.what());
}

Lv2Player::~Lv2Player() = default;

void Lv2Player::connectPorts()
{
    const LilvNode* audio = plugin->node(LV2_CORE__AudioPort);
    const LilvNode* cv = plugin->node(LV2_CORE__CVPort);
    const LilvNode* control = plugin->node(LV2_CORE__ControlPort);
    const LilvNode* atom = plugin->node(LV2_ATOM__AtomPort);
    const LilvNode* input = plugin->node(LV2_CORE__InputPort);
    const LilvNode* midi = plugin->node(LV2_MIDI__MidiEvent);
    const LilvNode* reportsLatency = plugin->node(LV2_CORE__reportsLatency);
    const LilvPlugin* found = plugin->plugin();
    const std::uint32_t ports = lilv_plugin_get_num_ports(found);
    if (ports > kMostPorts)
        throw std::runtime_error("the LV2 plug-in declares " + std::to_string(ports) +
                                 " ports, more than the " + std::to_string(kMostPorts) +
                                 " a render takes");
    // lilv gives NaN for a port that declares no default, which is why each value is tested before
    // it is used below.
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(found, nullptr, nullptr, defaults.data());
    // Sized once, for all ports, so that `controls` has a port's value at the port's own index and
    // the addresses handed out below stay good.
    controls.assign(ports, 0.0f);
    bool midiFound = false;
    // Buffers are sized before any is connected: a vector that grows moves its elements.
    outputBuffers.reserve(ports);
    silentInputs.reserve(ports);
    atomOutputs.reserve(ports);
    for (std::uint32_t index = 0; index < ports; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(found, index);
        const bool isInput = lilv_port_is_a(found, port, input);
        if (lilv_port_is_a(found, port, audio) || lilv_port_is_a(found, port, cv))
        {
            auto& buffers = isInput ? silentInputs : outputBuffers;
            buffers.emplace_back(static_cast<std::size_t>(blockSize), 0.0f);
            instance->connectPort(index, buffers.back().data());
            // These are indexes into `outputBuffers`, not port numbers. CV outputs have a buffer
            // there but are not rendered: with outputs CV, left, right, the buffers are 0, 1, 2
            // and `audioOutputs` holds 1 and 2.
            if (!isInput && lilv_port_is_a(found, port, audio))
                audioOutputs.push_back(static_cast<std::uint32_t>(outputBuffers.size() - 1));
        }
        else if (lilv_port_is_a(found, port, control))
        {
            controls[index] = isInput && !std::isnan(defaults[index]) ? defaults[index] : 0.0f;
            if (!isInput && lilv_port_has_property(found, port, reportsLatency))
                latencyPort = index;
            instance->connectPort(index, &controls[index]);
        }
        else if (lilv_port_is_a(found, port, atom) && isInput && !midiFound &&
                 lilv_port_supports_event(found, port, midi))
        {
            midiFound = true;
            // Not connected here: writeSequence() does it before each run, as the sequence's
            // storage can change from block to block.
            midiPort = index;
        }
        else if (lilv_port_is_a(found, port, atom))
        {
            // Counted in 64-bit words, 65536 / 8 = 8192 of them, because atoms must be aligned to
            // 8 bytes.
            atomOutputs.emplace_back(kAtomOutputBytes / sizeof(std::uint64_t), 0);
            instance->connectPort(index, atomOutputs.back().data());
        }
    }
    if (!midiFound)
        throw std::runtime_error("the LV2 plug-in has no MIDI input");
}

void Lv2Player::applyPreset(const std::string& preset)
{
    try
    {
        // Both kinds of state hand their port values to setPortValue(); a failure is thrown on
        // with the preset's name in front.
        instance->restore(isUri(preset) ? Lv2State::preset(*plugin, preset)
                                        : Lv2State::file(*plugin, preset),
                          [this](const char* symbol, const void* value, LV2_URID type)
                          { setPortValue(symbol, value, type); });
    }
    catch (const std::runtime_error& error)
    {
        throw std::runtime_error(preset + ": " + error.what());
    }
}

void Lv2Player::setPortValue(const char* symbol, const void* value, LV2_URID type)
{
    const LilvPlugin* found = plugin->plugin();
    LilvNode* name = lilv_new_string(plugin->world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(found, name);
    lilv_node_free(name);
    // A symbol the plug-in does not have, or one that is not a control input, is passed over
    // without an error, and the rest of the state still applies.
    if (port == nullptr || value == nullptr ||
        !lilv_port_is_a(found, port, plugin->node(LV2_CORE__ControlPort)) ||
        !lilv_port_is_a(found, port, plugin->node(LV2_CORE__InputPort)))
        return;
    // A reference to the float the port is connected to, so assigning it is all it takes for the
    // next run to see the value. A type not listed below leaves it as it was.
    float& control = controls[lilv_port_get_index(found, port)];
    UridMap& urids = plugin->urids();
    if (type == urids.map(LV2_ATOM__Float))
        control = *static_cast<const float*>(value);
    else if (type == urids.map(LV2_ATOM__Double))
        control = static_cast<float>(*static_cast<const double*>(value));
    else if (type == urids.map(LV2_ATOM__Int) || type == urids.map(LV2_ATOM__Bool))
        control = static_cast<float>(*static_cast<const std::int32_t*>(value));
    else if (type == urids.map(LV2_ATOM__Long))
        control = static_cast<float>(*static_cast<const std::int64_t*>(value));
}

std::int64_t Lv2Player::latency() const
{
    return declaredLatency;
}

std::string Lv2Player::description()
{
    LilvNode* name = lilv_plugin_get_name(plugin->plugin());
    std::ostringstream lines;
    lines << "name:        " << text(name) << '\n'
          << "URI:         " << text(lilv_plugin_get_uri(plugin->plugin())) << '\n'
          << "outputs:     " << outputs() << '\n';
    // The name's node is the caller's to free, while the URI's belongs to the plug-in.
    lilv_node_free(name);
    return lines.str();
}

std::int64_t Lv2Player::writeSequence(const FixedBlock& block)
{
    // Adds up the room for the sequence's header and each event with its padding, so that the
    // writer has space for them all.
    std::size_t bytes = sizeof(LV2_Atom_Sequence);
    for (const TimedEvent* event = block.firstEvent; event != block.endEvent; ++event)
        bytes += sequenceEventBytes(event->bytes.size());
    // The extra word rounds up. A block without events needs the 16-byte header and gets 16 / 8 +
    // 1 = 3 words; it is still written, so that the plug-in does not read the previous block's
    // events again.
    sequence.assign(bytes / sizeof(std::uint64_t) + 1, 0);
    writer->begin(sequence.data(), sequence.size() * sizeof(std::uint64_t));
    for (const TimedEvent* event = block.firstEvent; event != block.endEvent; ++event)
        writer->add(block.offsetOf(*event), midiEvent, event->bytes.data(),
                    static_cast<std::uint32_t>(event->bytes.size()));
    writer->end();
    // Connected after the assignment above, which may have moved the storage.
    instance->connectPort(midiPort, sequence.data());
    return block.endEvent - block.firstEvent;
}

std::int64_t Lv2Player::renderBlock(const FixedBlock& block)
{
    const std::int64_t sent = writeSequence(block);
    // Before a run, an atom output's size tells the plug-in how much room it has, here 65536 - 8 =
    // 65528 bytes. The plug-in replaces it with the size it wrote, so it is set again for each
    // block.
    for (std::vector<std::uint64_t>& output : atomOutputs)
    {
        auto* atom = reinterpret_cast<LV2_Atom*>(output.data());
        atom->type = 0;
        atom->size = static_cast<std::uint32_t>(kAtomOutputBytes - sizeof(LV2_Atom));
    }
    instance->cycle(block.frames);
    return sent;
}

RenderStats Lv2Player::play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                            const BlockSink& sink,
                            const std::function<void(std::int64_t)>& progress)
{
    // These pointers serve the whole render, as the output buffers are neither resized nor moved
    // after connectPorts().
    std::vector<const float*> channels;
    for (const std::uint32_t output : audioOutputs)
        channels.push_back(outputBuffers[output].data());
    instance->activate();
    const RenderStats stats =
        playFixedBlocks(events, totalFrames, blockSize, channels, sink, progress,
                        [this](const FixedBlock& block) { return renderBlock(block); });
    // The plug-in writes its latency port as it runs; a value that is no count of frames is none.
    const float delay = latencyPort >= 0 ? controls[latencyPort] : 0.0f;
    // A fraction is cut off: 256.7 gives 256, and 0.5 gives 0. NaN fails both comparisons and
    // gives 0 as well.
    declaredLatency =
        delay >= 1.0f && delay < kLongestLatency ? static_cast<std::int64_t>(delay) : 0;
    instance->deactivate();
    return stats;
}
