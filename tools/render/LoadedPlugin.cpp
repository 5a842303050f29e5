#include "tools/render/LoadedPlugin.h"

#include "host/HostError.h"

#include <filesystem>
#include <stdexcept>

namespace
{
// dlopen searches the system's library folders for a name without a slash; a path given on
// the command line means a file, so it is made absolute.
std::string asFilePath(const std::string& path)
{
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
}
} // namespace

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
