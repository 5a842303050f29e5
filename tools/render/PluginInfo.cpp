#include "tools/render/PluginInfo.h"

#include "tools/render/LoadedPlugin.h"

std::string pluginInfo(const RenderOptions& options)
{
    LoadedPlugin plugin(pluginPathFor(options.plugin), options.preset,
                        static_cast<float>(options.sampleRate), options.blockSize);
    return "plug-in:     " + plugin.path() + "\n" + "format:      " + formatName(plugin.format()) +
           "\n" + plugin.description() + "delay:       " + std::to_string(plugin.latency()) +
           " frames (declared)\n";
}
