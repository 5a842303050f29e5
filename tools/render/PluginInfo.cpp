#include "tools/render/PluginInfo.h"

#include "tools/render/LoadedPlugin.h"

std::string pluginInfo(const Invocation& invocation)
{
    const RenderOptions& options = invocation.options;
    LoadedPlugin plugin(invocation.plugin, static_cast<float>(options.sampleRate),
                        options.blockSize);
    return "plug-in:     " + plugin.path() + "\n" + "format:      " + formatName(plugin.format()) +
           "\n" + plugin.description() + "delay:       " + std::to_string(plugin.latency()) +
           " frames (declared)\n";
}
