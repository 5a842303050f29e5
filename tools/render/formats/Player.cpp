/*
 * Decides which format a plug-in is from its name and what is on disk, and makes the player for
 * it. choosePlugin() settles the path and the format once; openPlayer() then goes by that choice
 * and does not look at the disk again to tell the format.
 */
#include "tools/render/formats/Player.h"

#include "tools/render/formats/ClapPlayer.h"
#include "tools/render/formats/Lv2Player.h"
#include "tools/render/formats/PluginPaths.h"
#include "tools/render/formats/Vst2Player.h"
#include "tools/render/formats/Vst3Player.h"

#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace
{
bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first, as the subtraction would wrap round for a text shorter than the
    // ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

bool isUri(const std::string& path)
{
    const std::size_t colon = path.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    // "urn:x" is a URI, but "/opt/a:b" is a path, since its slash comes before the colon.
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(path[i])))
            return false;
    return true;
}

PluginFormat formatOf(const std::string& path)
{
    // Without this, "synth.clap/" would not end in ".clap" and would be taken for VST 2.4.
    const std::string name = withoutTrailingSlashes(path);
    std::error_code error;
    // A bundle is known by its manifest too: some are not named for their format.
    if (isUri(path) ||
        (std::filesystem::is_directory(name, error) &&
         (endsWith(name, ".lv2") || std::filesystem::exists(name + "/manifest.ttl", error))))
        return PluginFormat::Lv2;
    if (endsWith(name, ".clap"))
        return PluginFormat::Clap;
    if (endsWith(name, ".vst3"))
        return PluginFormat::Vst3;
    return PluginFormat::Vst2;
}

const char* formatName(PluginFormat format)
{
    switch (format)
    {
    case PluginFormat::Vst2:
        return "VST 2.4";
    case PluginFormat::Lv2:
        return "LV2";
    case PluginFormat::Clap:
        return "CLAP";
    case PluginFormat::Vst3:
        return "VST3";
    }
    return "unknown";
}

PluginChoice choosePlugin(const std::string& named, const std::string& preset)
{
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(named, ignored);
    // A URI must not be made absolute, which would put the working folder in front of it. A name
    // that cannot be made absolute is kept as given.
    const std::string path = isUri(named) || absolute.empty() ? named : absolute.string();
    return PluginChoice{named, path, formatOf(named), preset};
}

std::unique_ptr<Player> openPlayer(const PluginChoice& plugin, float sampleRate, int blockSize)
{
    const std::string& path = plugin.path;
    switch (plugin.format)
    {
    case PluginFormat::Lv2:
        return std::make_unique<Lv2Player>(path, sampleRate, blockSize);
    case PluginFormat::Vst2:
        return std::make_unique<Vst2Player>(path, sampleRate, blockSize);
    case PluginFormat::Clap:
        return std::make_unique<ClapPlayer>(path, sampleRate, blockSize);
    case PluginFormat::Vst3:
        return std::make_unique<Vst3Player>(path, sampleRate, blockSize);
    }
    // Reached only by a value that is none of the enumerators.
    throw std::runtime_error(path + ": not a plug-in format this tool knows");
}
