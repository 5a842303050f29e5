#include "tools/render/PluginInfo.h"

#include "tools/render/LoadedPlugin.h"
#include "tools/render/system/ChildRender.h"

#include <stdexcept>

namespace
{
// Runs in the child: the plug-in opened, run for one block of silence so that it declares its
// delay where its format gives it (formats/Player.h), and closed.
std::string infoInChild(const Invocation& invocation)
{
    const RenderOptions& options = invocation.options;
    LoadedPlugin plugin(invocation.plugin, static_cast<float>(options.sampleRate),
                        options.blockSize);
    const std::string text = "plug-in:     " + plugin.path() + "\n" +
                             "format:      " + formatName(plugin.format()) + "\n" +
                             plugin.description();
    plugin.play({}, options.blockSize, [](const RenderedBlock&) {});
    return text + "delay:       " + std::to_string(plugin.latency()) + " frames (declared)\n";
}
} // namespace

std::string pluginInfo(const Invocation& invocation)
{
    ChildSettings settings;
    settings.timeoutSeconds = invocation.options.timeoutSeconds;
    settings.ownProcessGroup = true;
    settings.interruptsForwarded = true;
    const ChildResult result = runInChildren({[&invocation] { return infoInChild(invocation); }},
                                             invocation.plugin.named, settings)
                                   .front();
    if (!result.succeeded())
        throw std::runtime_error(result.failure);
    return result.figures;
}
