// Renders made in child processes of their own, into temporary files, several side by side:
// each render meets a freshly loaded plug-in (its static data too), whatever the plug-in writes
// to stdout and stderr is kept apart from the tool's own output and summed up, and a plug-in
// that crashes, ends the process, hangs or leaves processes behind fails that render only.
#pragma once

#include "host/OfflineRender.h"
#include "tools/render/Invocation.h"
#include "tools/render/compare/BlockRuns.h"
#include "tools/render/compare/PluginOutput.h"
#include "tools/render/midifile/Timeline.h"
#include "tools/render/system/AnonymousFile.h"

#include <cstdint>
#include <string>
#include <vector>

struct RenderRequest
{
    std::int64_t sampleRate;
    int blockSize;
    std::int64_t totalFrames;
    const std::vector<TimedEvent>* events; // in time order; outlives the render
};

struct RenderLimits
{
    // Renders running at once, at least 1.
    int parallel = 1;
    // A render still running this long after it started is ended and fails; 0 for no limit.
    double timeoutSeconds = 0.0;
};

struct SeparateRender
{
    // Empty when the render succeeded, else one line that begins with the plug-in's path.
    std::string failure;
    int outputs = 0;
    std::int64_t eventsSent = 0;
    std::int64_t initialDelay = 0; // the frames of latency the plug-in declares
    double peak = 0.0;             // the largest magnitude of any output's samples
    BlockRuns blocks;
    // totalFrames frames, each `outputs` floats, one a channel.
    AnonymousFile samples;
    PluginOutput pluginOutput;

    bool succeeded() const { return failure.empty(); }
};

// Side by side up to options.jobs, or the processors to run on when it is 0, each within
// options.timeoutSeconds.
RenderLimits limitsFor(const RenderOptions& options);

// Makes every render of `plugin`, at most limits.parallel at a time, each in a child process of
// its own (system/ChildRender.h), and returns them in the order asked. The plug-in's whole
// process group ends with each render. Throws std::runtime_error only when a child process or
// its files cannot be made.
std::vector<SeparateRender> renderSeparately(const PluginChoice& plugin,
                                             const std::vector<RenderRequest>& requests,
                                             const RenderLimits& limits);

// Opens the plug-in once in a child process, as every render of a check does, before any
// render: throws std::runtime_error with the one line of why, beginning with the plug-in's
// path and ending with the first line the plug-in wrote, if any, when it cannot be loaded or is
// not an instrument.
void requireInstrument(const Invocation& invocation, const Timeline& timeline);
