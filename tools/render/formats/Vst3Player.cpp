/*
 * Renders a VST3 plug-in in stereo. The constructor loads the module and makes the instance,
 * applyPreset hands it a saved state, and play starts it, reads its latency and has
 * playFixedBlocks call renderBlock for each block. The two channel buffers are allocated once, for
 * blockSize frames, and reused: the plug-in writes into them and playFixedBlocks holds pointers to
 * them, so they must not be resized during a render. The latency is 0 until play has started the
 * plug-in.
 */
#include "tools/render/formats/Vst3Player.h"

#include "host/HostError.h"
#include "host/Vst3StateStream.h"
#include "tools/render/formats/PresetFile.h"
#include "tools/render/formats/Vst3PresetFile.h"

#include <cctype>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace
{
// A record's text field, which may fill it without a terminator.
template <std::size_t size> std::string textOf(const char (&field)[size])
{
    // The search ends at the field's end, so a completely filled field gives all its characters
    // and nothing beyond it is read.
    return std::string(field, std::find(field, field + size, '\0'));
}
} // namespace

// The try covers the member initialisers, where the module and the instance are made; one inside
// the body would miss their errors. In the handler, path is the parameter, as the members are gone
// by then.
Vst3Player::Vst3Player(const std::string& path, float sampleRate, int blockSize)
try : path(path), sampleRate(sampleRate), blockSize(blockSize), module(path),
    plugin(module, kRendererName), left(static_cast<std::size_t>(blockSize)),
    right(static_cast<std::size_t>(blockSize))
{
}
catch (const HostError& error)
{
    throw std::runtime_error(aboutPlugin(path, error.what()));
}

std::int64_t Vst3Player::latency() const
{
    return declaredLatency;
}

void Vst3Player::applyPreset(const std::string& preset)
{
    Vst3PresetFile file;
    try
    {
        file = readVst3PresetFile(readPresetFile(preset));
    }
    catch (const std::runtime_error& error)
    {
        throw std::runtime_error(preset + ": " + error.what());
    }
    const std::string classId = classIdDigits(audioModuleClass(module.factory()).cid);
    std::string written = file.classId;
    // Compared in upper case, so a preset that writes its digits in lower case still matches:
    // "0a1b" becomes "0A1B". The message below keeps the file's own spelling.
    for (char& digit : written)
        digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
    if (written != classId)
        throw std::runtime_error(preset + ": the preset is for the class " + file.classId +
                                 ", not this plug-in's " + classId);
    Vst3StateStream component(file.componentState);
    if (plugin.component()->setState(&component) != vst3::kResultOk)
        throw std::runtime_error(preset + ": the VST3 plug-in's component refused the state");
    // Without a controller the component's state is all there is to set.
    if (plugin.controller() == nullptr)
        return;
    // A second stream over the same state, because the component has already read from the first.
    // The controller learns the component's state before it gets its own.
    Vst3StateStream forController(file.componentState);
    plugin.controller()->setComponentState(&forController);
    if (file.hasControllerState)
    {
        Vst3StateStream controller(file.controllerState);
        plugin.controller()->setState(&controller);
    }
}

std::string Vst3Player::description()
{
    vst3::PFactoryInfo vendor{};
    module.factory()->getFactoryInfo(&vendor);
    std::ostringstream lines;
    lines << "name:        " << textOf(audioModuleClass(module.factory()).name) << '\n'
          << "vendor:      " << textOf(vendor.vendor) << '\n'
          << "outputs:     " << outputs() << '\n';
    return lines.str();
}

std::string Vst3Player::name()
{
    return textOf(audioModuleClass(module.factory()).name);
}

std::string Vst3Player::notAnInstrument()
{
    // A class that names no category passes. The match is on part of the text: "Instrument|Synth"
    // passes, "Fx|Reverb" does not.
    const std::string categories = audioModuleSubCategories(module.factory());
    if (categories.empty() || categories.find("Instrument") != std::string::npos)
        return {};
    return "the VST3 plug-in's class is of the category \"" + categories + "\", not an instrument";
}

RenderStats Vst3Player::play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                             const BlockSink& sink,
                             const std::function<void(std::int64_t)>& progress)
{
    try
    {
        plugin.start(sampleRate, blockSize);
    }
    catch (const HostError& error)
    {
        throw std::runtime_error(aboutPlugin(path, error.what()));
    }
    // Asked after start, as the latency can depend on the rate and block size set there.
    declaredLatency = plugin.processor()->getLatencySamples();
    Vst3EventList list;
    const RenderStats stats = playFixedBlocks(
        events, totalFrames, blockSize, {left.data(), right.data()}, sink, progress,
        [this, &list](const FixedBlock& block) { return renderBlock(block, list); });
    plugin.stop();
    return stats;
}

std::int64_t Vst3Player::renderBlock(const FixedBlock& block, Vst3EventList& list)
{
    // One list serves all blocks; without clearing it, the events of earlier blocks would be sent
    // again.
    list.clear();
    for (const TimedEvent* event = block.firstEvent; event != block.endEvent; ++event)
        list.addMidi(static_cast<vst3::int32>(block.offsetOf(*event)), event->bytes);
    if (plugin.process(static_cast<vst3::int32>(block.frames), left.data(), right.data(), &list) !=
        vst3::kResultOk)
        throw std::runtime_error(path + ": the VST3 plug-in's process failed at frame " +
                                 std::to_string(block.start));
    return block.endEvent - block.firstEvent;
}
