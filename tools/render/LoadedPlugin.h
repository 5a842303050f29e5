// A plug-in library loaded, its entry called, and the instance it made: what quelbor-render
// holds while it talks to a plug-in.
#pragma once

#include "host/Host.h"
#include "host/OfflineRender.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"

#include <memory>
#include <string>

// Where the instrument is looked for: `pluginOption` (the value of --plugin) when one was given.
// Else Quelbor.so beside this program (as the build leaves them), or in ../lib/vst from it (as
// `cmake --install` puts them); when neither exists, the first, so that the error names it.
std::string pluginPathFor(const std::string& pluginOption);

class LoadedPlugin
{
public:
    // Loads the library and creates an instance through its entry, with a host that answers
    // `sampleRate` and `blockSize`. Throws HostError naming the path when the library cannot
    // be loaded, has no VST 2.4 entry, or its entry returns no instance.
    LoadedPlugin(const std::string& path, float sampleRate, VstInt32 blockSize);

    PluginInstance& instance() { return *plugin; }
    const std::string& path() const { return library.path(); }

    // The number of outputs a render has; throws std::runtime_error naming the path when the
    // plug-in declares none.
    int outputsToRender() const;

    // One whole render: effStartProcess and what comes before it, `totalFrames` frames in
    // blocks of the host's block size with `events` sent (see renderOffline), then
    // effStopProcess, effMainsChanged 0 and effClose. Throws std::runtime_error naming the path
    // when the host side finds the plug-in at fault.
    RenderStats play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                     const BlockSink& sink,
                     const std::function<void(std::int64_t)>& progress = nullptr);

private:
    // Declared in the order they are needed, so that they are let go in reverse: the instance
    // is closed before the library that holds its code is unloaded.
    PluginLibrary library;
    Host host;
    std::unique_ptr<PluginInstance> plugin;
};
