// A render at one block size made in a child process of its own, into temporary files: each
// render meets a freshly loaded plug-in (its static data too), whatever the plug-in writes to
// stdout and stderr is kept apart from the tool's own output, and a plug-in that crashes or
// ends the process fails that render only.
#pragma once

#include "host/OfflineRender.h"
#include "tools/render/audio/AnonymousFile.h"
#include "tools/render/compare/BlockRuns.h"

#include <cstdint>
#include <string>
#include <vector>

struct RenderRequest
{
    std::string pluginPath;
    std::int64_t sampleRate;
    int blockSize;
    std::int64_t totalFrames;
};

// What a plug-in wrote to stdout and stderr, in one stream, without keeping all of it.
struct PluginOutput
{
    std::int64_t bytes = 0;
    std::int64_t lines = 0; // a last line without a line end counts too
    std::string lastLine;   // the last line that is not empty, cut at 200 bytes
};

struct SeparateRender
{
    // Empty when the render succeeded, else one line that begins with the plug-in's path.
    std::string failure;
    int outputs = 0;
    std::int64_t eventsSent = 0;
    double peak = 0.0; // the largest magnitude of any output's samples
    BlockRuns blocks;
    // totalFrames frames, each `outputs` floats, one a channel.
    AnonymousFile samples;
    PluginOutput pluginOutput;

    bool succeeded() const { return failure.empty(); }
};

// Throws std::runtime_error only when the child process or its files cannot be made.
SeparateRender renderSeparately(const RenderRequest& request,
                                const std::vector<TimedEvent>& events);
