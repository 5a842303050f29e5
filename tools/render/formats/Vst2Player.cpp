/*
 * Drives a VST 2.4 plug-in through its dispatcher. The constructor loads the library, makes the
 * instance and opens it; a preset can then be applied and the plug-in questioned, and play starts
 * it, renders and closes it. As play ends by closing the instance, presets and questions belong
 * before it. The output count read at opening is what callers are told, so play refuses a plug-in
 * that has another once started. The latency stays 0 until play has read it.
 */
#include "tools/render/formats/Vst2Player.h"

#include "host/HostError.h"
#include "host/OfflineRender.h"
#include "synth/Quelbor.h"
#include "tools/render/formats/FxpFile.h"
#include "tools/render/formats/PresetFile.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace
{
struct Named
{
    VstInt32 value;
    const char* name;
};

// The bits flagNames can name, in the order it lists them; a bit missing here shows only in the
// hexadecimal figure.
constexpr Named kFlags[] = {
    {effFlagsHasEditor, "has editor"},
    {effFlagsCanReplacing, "can replace"},
    {effFlagsProgramChunks, "program chunks"},
    {effFlagsIsSynth, "is synth"},
    {effFlagsNoSoundInStop, "no sound in stop"},
    {effFlagsCanDoubleReplacing, "can replace in double precision"},
};

// Indexed by the answer to effGetPlugCategory, so the order must stay that of the VST 2.4 category
// numbers: index 2 is "synth", the value notAnInstrument tests for.
constexpr const char* kCategories[] = {
    "unknown",     "effect",          "synth",       "analysis",        "mastering", "spatializer",
    "room effect", "surround effect", "restoration", "offline process", "shell",     "generator",
};

// A negative value prints as its 32-bit pattern: -1 gives 0xFFFFFFFF, ten characters, which fits
// the buffer with room to spare.
std::string hex(VstInt32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// The unique ID's four characters, first from the most significant byte; a byte that is not
// printable shows as '.'.
std::string fourCharacters(VstInt32 id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        // The shift brings the wanted byte lowest and the cast keeps that one alone: 0x41624364
        // gives A, b, C, d. It stays an unsigned char because isprint is undefined for negative
        // values.
        const auto byte = static_cast<unsigned char>(static_cast<std::uint32_t>(id) >> shift);
        text += std::isprint(byte) ? static_cast<char>(byte) : '.';
    }
    return text;
}

std::string flagNames(VstInt32 flags)
{
    std::string names;
    for (const Named& flag : kFlags)
        if ((flags & flag.value) != 0)
            names += (names.empty() ? "" : ", ") + std::string(flag.name);
    return names.empty() ? "none" : names;
}

std::string categoryName(VstIntPtr category)
{
    // The category is the plug-in's own answer, so both ends are checked before it is used as an
    // index; with 12 names, 11 is the last one accepted.
    const auto count = static_cast<VstIntPtr>(sizeof kCategories / sizeof kCategories[0]);
    return category >= 0 && category < count ? kCategories[category] : "not a known category";
}

// A host's buffer is larger than the name may be, and zeroed, so that a plug-in which writes
// too much or nothing still leaves a terminated string.
constexpr const char* kNotGiven = "(not given)";

std::string effectName(PluginInstance& instance)
{
    char name[4 * kVstMaxEffectNameLen] = {};
    // A zero answer and an empty name both count as no name.
    if (instance.dispatch(effGetEffectName, 0, 0, name) == 0 || name[0] == '\0')
        return kNotGiven;
    // Cuts a name that ran over the limit to kVstMaxEffectNameLen - 1 characters.
    name[kVstMaxEffectNameLen - 1] = '\0';
    return name;
}
} // namespace

Vst2Player::Vst2Player(const std::string& path, float sampleRate, VstInt32 blockSize)
    : library(path)
{
    // Filled in before the instance is made, because the instance is given this host.
    host.sampleRate = sampleRate;
    host.blockSize = blockSize;
    const VstPluginMainProc entry = library.entry();
    try
    {
        plugin = std::make_unique<PluginInstance>(host, entry);
    }
    catch (const HostError& error)
    {
        // The instance is given no path, so its errors get one here.
        throw HostError(library.path() + ": " + error.what());
    }
    plugin->open();
    // Read only after open, as a plug-in may settle its channels in effOpen.
    outputsWhenOpened = plugin->effect()->numOutputs;
}

// Makes every check before the first call that changes the plug-in, so a preset refused here
// leaves it as it was. A chunk is handed over whole; otherwise the parameters are set one at a
// time.
void Vst2Player::applyPreset(const std::string& preset)
{
    FxpFile file;
    try
    {
        file = readFxpFile(readPresetFile(preset));
    }
    catch (const std::runtime_error& error)
    {
        throw std::runtime_error(preset + ": " + error.what());
    }
    AEffect& record = *plugin->effect();
    const auto refuse = [&preset](const std::string& why)
    { throw std::runtime_error(preset + ": " + why); };
    if (file.pluginId != record.uniqueID)
        refuse("the preset is for the plug-in of unique ID " + fourCharacters(file.pluginId) +
               ", not this one's " + fourCharacters(record.uniqueID));
    if (file.opaque)
    {
        if ((record.flags & effFlagsProgramChunks) == 0)
            refuse("the preset holds a chunk, and the plug-in takes none (no program-chunks "
                   "flag)");
        // The index tells the plug-in what the chunk holds: 0 for a whole bank, 1 for the current
        // program alone.
        const auto size = static_cast<VstIntPtr>(file.chunk.size());
        if (file.bank)
            plugin->dispatch(effSetChunk, 0, size, file.chunk.data());
        else
        {
            plugin->dispatch(effBeginSetProgram);
            plugin->dispatch(effSetChunk, 1, size, file.chunk.data());
            plugin->dispatch(effEndSetProgram);
        }
        return;
    }
    // A bank may be smaller than the plug-in's: 64 programs for a plug-in of 128 are written to
    // programs 0 to 63, and the others are not touched.
    if (file.bank && static_cast<VstInt32>(file.programs.size()) > record.numPrograms)
        refuse("the bank holds " + std::to_string(file.programs.size()) +
               " programs; the plug-in has " + std::to_string(record.numPrograms));
    // A loop of its own, ahead of the writing one: a wrong count in the last program must not
    // leave the bank half loaded.
    for (std::size_t index = 0; index < file.programs.size(); ++index)
        if (static_cast<VstInt32>(file.programs[index].parameters.size()) != record.numParams)
            refuse("the preset's program " + std::to_string(index) + " holds " +
                   std::to_string(file.programs[index].parameters.size()) +
                   " parameters; the plug-in has " + std::to_string(record.numParams));
    for (std::size_t index = 0; index < file.programs.size(); ++index)
    {
        const FxpProgram& program = file.programs[index];
        // setParameter acts on the current program, so a bank selects each one first; a single
        // program goes into whichever is current.
        if (file.bank)
            plugin->dispatch(effSetProgram, 0, static_cast<VstIntPtr>(index));
        plugin->dispatch(effBeginSetProgram);
        for (std::size_t parameter = 0; parameter < program.parameters.size(); ++parameter)
            record.setParameter(&record, static_cast<VstInt32>(parameter),
                                program.parameters[parameter]);
        // copy writes no terminator, so the buffer is zeroed and its last byte kept free; a longer
        // name is cut.
        char name[kVstMaxProgNameLen] = {};
        program.name.copy(name, sizeof name - 1);
        plugin->dispatch(effSetProgramName, 0, 0, name);
        plugin->dispatch(effEndSetProgram);
    }
    // The loop leaves the last program written selected.
    if (file.bank)
        plugin->dispatch(effSetProgram, 0, file.currentProgram);
}

std::string Vst2Player::description()
{
    const AEffect& record = *plugin->effect();
    const VstIntPtr category = plugin->dispatch(effGetPlugCategory);
    std::ostringstream text;
    text << "name:        " << effectName(*plugin) << '\n'
         << "unique ID:   " << fourCharacters(record.uniqueID) << " (" << hex(record.uniqueID)
         << ")\n"
         << "inputs:      " << record.numInputs << '\n'
         << "outputs:     " << record.numOutputs << '\n'
         << "flags:       " << hex(record.flags) << " (" << flagNames(record.flags) << ")\n"
         << "category:    " << category << " (" << categoryName(category) << ")\n"
         << "VST version: " << plugin->dispatch(effGetVstVersion) << '\n';
    return text.str();
}

// Turns the placeholder that description prints back into an empty string, which callers read as
// no name.
std::string Vst2Player::name()
{
    const std::string given = effectName(*plugin);
    return given == kNotGiven ? std::string() : given;
}

std::string Vst2Player::notAnInstrument()
{
    constexpr VstIntPtr kSynthCategory = 2;
    // Either sign is enough, and the category is asked for only when the flag is not set.
    if ((plugin->effect()->flags & effFlagsIsSynth) != 0 ||
        plugin->dispatch(effGetPlugCategory) == kSynthCategory)
        return {};
    return "the VST 2.4 plug-in has neither the synth flag nor the synth category (an effect)";
}

RenderStats Vst2Player::play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                             const BlockSink& sink,
                             const std::function<void(std::int64_t)>& progress)
{
    RenderSettings settings;
    settings.totalFrames = totalFrames;
    settings.blockSize = host.blockSize;
    // Quelbor takes no more events a call, so neither do the plug-ins the tool plays.
    settings.maxEventsPerBlock = Quelbor::kMaxEventsPerCall;
    settings.progress = progress;
    try
    {
        plugin->start(host.sampleRate, host.blockSize);
        const VstInt32 outputsWhenStarted = plugin->effect()->numOutputs;
        // Compared before the first block is rendered, since outputs() has already promised
        // callers the earlier count.
        if (outputsWhenStarted != outputsWhenOpened)
            throw HostError("the plug-in changed its outputs from " +
                            std::to_string(outputsWhenOpened) + " to " +
                            std::to_string(outputsWhenStarted) + " as it was started");
        // Read after start, because a plug-in may work out its delay only once it knows the rate
        // and block size.
        declaredLatency = plugin->effect()->initialDelay;
        const RenderStats stats = renderOffline(*plugin, events, settings, sink);
        plugin->stop();
        plugin->close();
        return stats;
    }
    catch (const HostError& error)
    {
        // Host errors alone get the path; an exception of another type, such as one from the sink,
        // passes through unchanged.
        throw std::runtime_error(library.path() + ": " + error.what());
    }
}
