#include "tools/render/LoadedPlugin.h"

#include "host/HostError.h"

#include <filesystem>
#include <stdexcept>

namespace
{
constexpr const char* kPluginFileName = "Quelbor.so";

std::filesystem::path programFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(".") : program.parent_path();
}

// dlopen searches the system's library folders for a name without a slash; a path given on
// the command line means a file, so it is made absolute.
std::string asFilePath(const std::string& path)
{
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}
} // namespace

std::string pluginPathFor(const std::string& pluginOption)
{
    if (!pluginOption.empty())
        return pluginOption;
    const std::filesystem::path folder = programFolder();
    const std::filesystem::path beside = folder / kPluginFileName;
    const std::filesystem::path installed = folder / ".." / "lib" / "vst" / kPluginFileName;
    std::error_code error;
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
        return installed.lexically_normal().string();
    return beside.string();
}

LoadedPlugin::LoadedPlugin(const std::string& path, float sampleRate, VstInt32 blockSize)
    : library(asFilePath(path))
{
    host.sampleRate = sampleRate;
    host.blockSize = blockSize;
    const VstPluginMainProc entry = library.entry();
    try
    {
        plugin = std::make_unique<PluginInstance>(host, entry);
    }
    catch (const HostError& error)
    {
        throw HostError(library.path() + ": " + error.what());
    }
}

int LoadedPlugin::outputsToRender() const
{
    const VstInt32 outputs = plugin->effect()->numOutputs;
    if (outputs < 1)
        throw std::runtime_error(path() + ": the plug-in has no outputs");
    return outputs;
}

RenderStats LoadedPlugin::play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                               const BlockSink& sink,
                               const std::function<void(std::int64_t)>& progress)
{
    RenderSettings settings;
    settings.totalFrames = totalFrames;
    settings.blockSize = host.blockSize;
    settings.progress = progress;
    try
    {
        plugin->start(host.sampleRate, host.blockSize);
        const RenderStats stats = renderOffline(*plugin, events, settings, sink);
        plugin->stop();
        plugin->close();
        return stats;
    }
    catch (const HostError& error)
    {
        throw std::runtime_error(path() + ": " + error.what());
    }
}
