#include "tools/render/LoadedPlugin.h"

#include <filesystem>
#include <stdexcept>

namespace
{
constexpr const char* kPluginFileName = "Quelbor.so";

// dlopen searches the system's library folders for a name without a slash; a path given on
// the command line means a file, so it is made absolute.
std::string asFilePath(const std::string& path)
{
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}
} // namespace

std::string programPath()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

std::string pluginPathFor(const std::string& pluginOption)
{
    if (!pluginOption.empty())
        return pluginOption;
    const std::string program = programPath();
    const std::filesystem::path folder =
        program.empty() ? std::filesystem::path(".") : std::filesystem::path(program).parent_path();
    const std::filesystem::path beside = folder / kPluginFileName;
    const std::filesystem::path installed = folder / ".." / "lib" / "vst" / kPluginFileName;
    std::error_code error;
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
        return installed.lexically_normal().string();
    return beside.string();
}

LoadedPlugin::LoadedPlugin(const std::string& path, const std::string& preset, float sampleRate,
                           int blockSize)
    : pluginPath(isUri(path) ? path : asFilePath(path)), pluginFormat(formatOf(path)),
      player(openPlayer(pluginPath, sampleRate, blockSize))
{
    if (!preset.empty())
        player->applyPreset(preset);
}

void LoadedPlugin::requireInstrument()
{
    const std::string reason = player->notAnInstrument();
    if (!reason.empty())
        throw std::runtime_error(path() + ": not an instrument: " + reason);
}

int LoadedPlugin::outputsToRender() const
{
    const int outputs = player->outputs();
    if (outputs < 1)
        throw std::runtime_error(path() + ": the plug-in has no outputs");
    return outputs;
}

RenderStats LoadedPlugin::play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                               const BlockSink& sink,
                               const std::function<void(std::int64_t)>& progress)
{
    return player->play(events, totalFrames, sink, progress);
}
