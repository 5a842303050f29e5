// The instrument quelbor-render holds while it talks to a plug-in, of whichever format.
#pragma once

#include "host/OfflineRender.h"
#include "tools/render/formats/Player.h"

#include <memory>
#include <string>

class LoadedPlugin
{
public:
    // Loads the plug-in, of the format chosen for it (formats/Player.h), makes an instance at
    // `sampleRate` for blocks of `blockSize` frames and gives it the chosen preset, if any.
    // Throws std::runtime_error naming the path when it cannot (running out of memory included),
    // or naming the preset when that cannot be read or applied.
    LoadedPlugin(const PluginChoice& plugin, float sampleRate, int blockSize);

    const std::string& path() const { return choice.path; }
    PluginFormat format() const { return choice.format; }
    std::int64_t latency() const { return player->latency(); }
    // What --info prints after the path and the format.
    std::string description() { return player->description(); }
    // Throws std::runtime_error naming the path when the plug-in is not an instrument.
    void requireInstrument();

    // The number of outputs a render has; throws std::runtime_error naming the path when the
    // plug-in declares none.
    int outputsToRender() const;

    // One whole render: `totalFrames` frames in blocks of the block size with `events` sent in
    // the block that holds each one's frame, then the plug-in is closed. Throws
    // std::runtime_error naming the path when the plug-in fails, the host side finds it at
    // fault, or memory runs out.
    RenderStats play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                     const BlockSink& sink,
                     const std::function<void(std::int64_t)>& progress = nullptr);

private:
    PluginChoice choice;
    std::unique_ptr<Player> player;
};
