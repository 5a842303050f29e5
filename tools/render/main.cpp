// quelbor-render: plays a Standard MIDI File through a VST 2.4 instrument and writes the audio
// to a WAV file, without a DAW.
#include "tools/render/CommandLine.h"
#include "tools/render/PluginInfo.h"
#include "tools/render/Renderer.h"
#include "tools/render/audio/StandardStreams.h"
#include "tools/render/compare/BlockComparison.h"
#include "tools/render/compare/TimingCheck.h"
#include "tools/render/formats/PluginList.h"

#include <cstdio>
#include <exception>

namespace
{
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRendersDiffer = 3;

int exitStatusOf(TimingVerdict verdict)
{
    switch (verdict)
    {
    case TimingVerdict::OnTime:
        return kExitSuccess;
    case TimingVerdict::Differs:
        return kExitRendersDiffer;
    case TimingVerdict::RenderFailed:
        break;
    }
    return kExitFailure;
}

int exitStatusOf(ComparisonVerdict verdict)
{
    switch (verdict)
    {
    case ComparisonVerdict::Identical:
        return kExitSuccess;
    case ComparisonVerdict::Differs:
        return kExitRendersDiffer;
    case ComparisonVerdict::RenderFailed:
        break;
    }
    return kExitFailure;
}

int run(const RenderOptions& options)
{
    if (options.help)
        std::fputs(helpText().c_str(), stdout);
    else if (options.version)
        std::printf("quelbor-render %s\n", QUELBOR_VERSION);
    else if (options.info)
        std::fputs(pluginInfo(options).c_str(), stdout);
    else if (options.listPlugins)
        std::fputs(pluginListText(listPlugins()).c_str(), stdout);
    else if (!options.compareBlocks.empty())
        return exitStatusOf(compareBlockSizes(options));
    else if (options.checkTiming)
        return exitStatusOf(checkTiming(options));
    else
    {
        const RenderReport report = renderMidiFile(options);
        // Standard output may be the WAV file itself.
        std::FILE* summary = isStandardStream(options.output) ? stderr : stdout;
        if (!options.quiet)
            std::fprintf(summary, "%s\n", summaryLine(report).c_str());
    }
    return kExitSuccess;
}
} // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    try
    {
        options = parseCommandLine(argc, argv);
        if (outputIsInput(options.input, options.output))
            throw UsageError(outputName(options.output) + " is the input file " +
                             inputName(options.input) + "; the WAV file needs another name");
    }
    catch (const UsageError& error)
    {
        std::fprintf(stderr, "quelbor-render: %s (see --help)\n", error.what());
        return kExitUsage;
    }
    try
    {
        return run(options);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "quelbor-render: %s\n", error.what());
        return kExitFailure;
    }
}
