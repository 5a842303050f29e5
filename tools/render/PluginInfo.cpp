#include "tools/render/PluginInfo.h"

#include "tools/render/LoadedPlugin.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace
{
struct Named
{
    VstInt32 value;
    const char* name;
};

constexpr Named kFlags[] = {
    {effFlagsHasEditor, "has editor"},
    {effFlagsCanReplacing, "can replace"},
    {effFlagsProgramChunks, "program chunks"},
    {effFlagsIsSynth, "is synth"},
    {effFlagsNoSoundInStop, "no sound in stop"},
    {effFlagsCanDoubleReplacing, "can replace in double precision"},
};

constexpr const char* kCategories[] = {
    "unknown",     "effect",          "synth",       "analysis",        "mastering", "spatializer",
    "room effect", "surround effect", "restoration", "offline process", "shell",     "generator",
};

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
    const auto count = static_cast<VstIntPtr>(sizeof kCategories / sizeof kCategories[0]);
    return category >= 0 && category < count ? kCategories[category] : "not a known category";
}

// A host's buffer is larger than the name may be, and zeroed, so that a plug-in which writes
// too much or nothing still leaves a terminated string.
std::string effectName(PluginInstance& instance)
{
    char name[4 * kVstMaxEffectNameLen] = {};
    if (instance.dispatch(effGetEffectName, 0, 0, name) == 0 || name[0] == '\0')
        return "(not given)";
    name[kVstMaxEffectNameLen - 1] = '\0';
    return name;
}
} // namespace

std::string pluginInfo(const RenderOptions& options)
{
    LoadedPlugin plugin(pluginPathFor(options.plugin), static_cast<float>(options.sampleRate),
                        options.blockSize);
    PluginInstance& instance = plugin.instance();
    instance.dispatch(effOpen);
    const AEffect& record = *instance.effect();
    const VstIntPtr category = instance.dispatch(effGetPlugCategory);
    std::ostringstream text;
    text << "plug-in:     " << plugin.path() << '\n'
         << "name:        " << effectName(instance) << '\n'
         << "unique ID:   " << fourCharacters(record.uniqueID) << " (" << hex(record.uniqueID)
         << ")\n"
         << "inputs:      " << record.numInputs << '\n'
         << "outputs:     " << record.numOutputs << '\n'
         << "flags:       " << hex(record.flags) << " (" << flagNames(record.flags) << ")\n"
         << "category:    " << category << " (" << categoryName(category) << ")\n"
         << "VST version: " << instance.dispatch(effGetVstVersion) << '\n';
    return text.str();
}
