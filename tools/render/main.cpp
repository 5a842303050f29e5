// quelbor-render: plays a Standard MIDI File through an instrument (VST 2.4, LV2, CLAP, VST3)
// and writes the audio to a WAV file, without a DAW.
#include "tools/render/CommandLine.h"
#include "tools/render/Invocation.h"
#include "tools/render/PluginInfo.h"
#include "tools/render/Renderer.h"
#include "tools/render/compare/BlockComparison.h"
#include "tools/render/compare/TimingCheck.h"
#include "tools/render/formats/PluginList.h"
#include "tools/render/hostcheck/HostCheck.h"
#include "tools/render/system/Messages.h"
#include "tools/render/system/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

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
    case TimingVerdict::SamplesDiffer:
    case TimingVerdict::NotOnTime:
        return kExitRendersDiffer;
    case TimingVerdict::NotKnown:
        break;
    }
    return kExitFailure;
}

int exitStatusOf(HostVerdict verdict)
{
    switch (verdict)
    {
    case HostVerdict::OnTime:
        return kExitSuccess;
    case HostVerdict::Differs:
        return kExitRendersDiffer;
    case HostVerdict::CannotCheck:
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

// A plug-in built on Qt ends its process when it finds no display to show its editor on, which
// an offline render never shows; Qt's offscreen platform lets it load.
void offerAHeadlessDisplay()
{
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// One line on stderr, its control characters shown escaped (a file's name may hold any).
void printError(const std::string& message)
{
    std::fprintf(stderr, "quelbor-render: %s\n", shownInOneLine(message).c_str());
}

// The usage error of an output that would destroy a file the render needs or is made with.
void refuseOutputOverNeededFiles(const Invocation& invocation)
{
    const NamedFile& output = invocation.output;
    if (outputIsInput(invocation.input, output))
        throw UsageError(output.shown + " is the input file " + invocation.input.shown +
                         "; the WAV file needs another name");
    const std::string& plugin = invocation.plugin.named;
    if (outputIsFile(output, plugin))
        throw UsageError(output.shown + " is the plug-in " + plugin +
                         "; the WAV file needs another name");
    const std::string program = programPath();
    if (!program.empty() && outputIsFile(output, program))
        throw UsageError(output.shown + " is this program " + program +
                         "; the WAV file needs another name");
}

// What was written to standard output reached it, as ls and cat check: false, with the error
// reported, when a write failed or standard output was closed when the tool started.
bool standardOutputWritten(bool written)
{
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int error = flushed ? EBADF : errno;
    if (flushed && !(written && standardStreamWasClosed(STDOUT_FILENO)))
        return true;
    printError(std::string("standard output: cannot write: ") + std::strerror(error));
    return false;
}

int run(const Invocation& invocation)
{
    const RenderOptions& options = invocation.options;
    if (options.help)
        std::fputs(helpText().c_str(), stdout);
    else if (options.version)
        std::printf("quelbor-render %s\n", QUELBOR_VERSION);
    else if (options.info)
        std::fputs(pluginInfo(invocation).c_str(), stdout);
    else if (options.listPlugins)
        std::fputs(pluginListText(listPlugins()).c_str(), stdout);
    else if (!options.compareBlocks.empty())
        return exitStatusOf(compareBlockSizes(invocation));
    else if (options.checkTiming)
        return exitStatusOf(checkTiming(invocation));
    else if (options.checkHost)
        return exitStatusOf(checkHost(invocation));
    else if (options.writeProbe)
        writeHostProbe(invocation);
    else
    {
        const RenderReport report = renderMidiFile(invocation);
        const std::string warning = nonFiniteWarning(report);
        if (!warning.empty())
            printError(warning);
        // Standard output may be the WAV file itself.
        std::FILE* summary = invocation.output.standardStream ? stderr : stdout;
        if (!options.quiet)
            std::fprintf(summary, "%s\n", shownInOneLine(summaryLine(report)).c_str());
    }
    return kExitSuccess;
}

// Whether run() writes to standard output.
bool writesStandardOutput(const Invocation& invocation)
{
    const RenderOptions& options = invocation.options;
    if (options.writeProbe)
        return invocation.output.standardStream;
    return options.help || options.version || options.info || !options.compareBlocks.empty() ||
           (!options.quiet && !invocation.output.standardStream);
}
} // namespace

int main(int argc, char** argv)
{
    openClosedStandardStreams();
    offerAHeadlessDisplay();
    Invocation invocation;
    try
    {
        invocation = resolveCommandLine(parseCommandLine(argc, argv));
        if (!invocation.output.path.empty())
            refuseOutputOverNeededFiles(invocation);
    }
    catch (const UsageError& error)
    {
        printError(std::string(error.what()) + " (see --help)");
        return kExitUsage;
    }
    int status = kExitFailure;
    try
    {
        status = run(invocation);
    }
    catch (const std::exception& error)
    {
        printError(error.what());
        return kExitFailure;
    }
    return standardOutputWritten(writesStandardOutput(invocation)) ? status : kExitFailure;
}
