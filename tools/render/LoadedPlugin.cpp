/*
 * Owns the player of one plug-in and turns a lack of memory, or a plug-in unfit for rendering,
 * into errors that begin with its path.
 */
#include "tools/render/LoadedPlugin.h"

#include <new>
#include <stdexcept>

// The try stands before the initialiser list so that it covers openPlayer as well as the preset.
LoadedPlugin::LoadedPlugin(const PluginChoice& plugin, float sampleRate, int blockSize)
try : choice(plugin), player(openPlayer(plugin, sampleRate, blockSize))
{
    if (!plugin.preset.empty())
        player->applyPreset(plugin.preset);
}
catch (const std::bad_alloc&)
{
    // Reads the parameter, not path(): the members are already destroyed when a constructor's
    // handler runs.
    throw std::runtime_error(plugin.path + ": not enough memory to load the plug-in");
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
    try
    {
        return player->play(events, totalFrames, sink, progress);
    }
    catch (const std::bad_alloc&)
    {
        throw std::runtime_error(path() + ": not enough memory to render the plug-in");
    }
}
