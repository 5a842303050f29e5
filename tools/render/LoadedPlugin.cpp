#include "tools/render/LoadedPlugin.h"

#include "host/HostError.h"

#include <filesystem>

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
