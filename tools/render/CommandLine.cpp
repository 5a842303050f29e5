#include "tools/render/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// The value after an option such as --rate.
class Arguments
{
public:
    Arguments(int argc, const char* const* argv) : arguments(argv + 1, argv + argc) {}

    bool done() const { return next == arguments.size(); }
    std::string take() { return arguments[next++]; }

    std::string valueOf(const std::string& option)
    {
        if (done())
            throw UsageError(option + " needs a value");
        return take();
    }

private:
    std::vector<std::string> arguments;
    std::size_t next = 0;
};

[[noreturn]] void failRange(const std::string& option, const std::string& value,
                            const std::string& range)
{
    throw UsageError(option + " " + value + ": expected " + range);
}

std::int64_t integerIn(const std::string& option, const std::string& value, std::int64_t low,
                       std::int64_t high)
{
    const std::string range =
        "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || number < low || number > high)
        failRange(option, value, range);
    return number;
}

double secondsIn(const std::string& option, const std::string& value, double high)
{
    const std::string range = "seconds from 0 to " + std::to_string(static_cast<int>(high));
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !std::isfinite(number) || number < 0.0 || number > high)
        failRange(option, value, range);
    return number;
}

SampleFormat formatNamed(const std::string& option, const std::string& value)
{
    if (value == "float")
        return SampleFormat::Float32;
    if (value == "16")
        return SampleFormat::Pcm16;
    if (value == "24")
        return SampleFormat::Pcm24;
    failRange(option, value, "float, 16 or 24");
}

// "1,64,512": at least two sizes, since each is compared with the first; a size may repeat,
// which checks that two renders alike give the same samples.
std::vector<int> blockSizeList(const std::string& option, const std::string& value)
{
    const std::string expected =
        "two or more block sizes separated by commas, such as 1,64,512,4096";
    std::vector<int> sizes;
    std::size_t start = 0;
    for (std::size_t comma = 0; comma != std::string::npos; start = comma + 1)
    {
        comma = value.find(',', start);
        const std::string size = value.substr(start, comma - start);
        if (size.empty())
            failRange(option, value, expected);
        sizes.push_back(static_cast<int>(integerIn(option, size, 1, RenderOptions::kMaxBlockSize)));
    }
    if (sizes.size() < 2)
        failRange(option, value, expected);
    return sizes;
}

void checkFileCount(const RenderOptions& options, std::size_t files)
{
    if (options.help || options.version)
        return;
    if (options.info && files != 0)
        throw UsageError("--info takes no files");
    if (!options.compareBlocks.empty() && files != 1)
        throw UsageError("--compare-blocks takes one file: the input MIDI file");
    if (!options.info && options.compareBlocks.empty() && files != 2)
        throw UsageError("expected an input MIDI file and an output WAV file");
}

// The options of one WAV render, which a comparison of renders has no use for.
void checkComparisonOptions(const RenderOptions& options, const std::vector<std::string>& given)
{
    if (options.compareBlocks.empty())
        return;
    for (const char* option : {"--block", "--format", "--quiet", "--info"})
        if (std::find(given.begin(), given.end(), option) != given.end())
            throw UsageError(std::string(option) + " does not go with --compare-blocks");
}
} // namespace

RenderOptions parseCommandLine(int argc, const char* const* argv)
{
    RenderOptions options;
    std::vector<std::string> files;
    std::vector<std::string> given;
    Arguments arguments(argc, argv);
    bool optionsEnded = false;
    while (!arguments.done())
    {
        const std::string argument = arguments.take();
        if (!optionsEnded)
            given.push_back(argument);
        if (optionsEnded || argument.size() < 2 || argument[0] != '-')
            files.push_back(argument);
        else if (argument == "--")
            optionsEnded = true;
        else if (argument == "--plugin")
            options.plugin = arguments.valueOf(argument);
        else if (argument == "--rate")
            options.sampleRate =
                integerIn(argument, arguments.valueOf(argument), RenderOptions::kMinSampleRate,
                          RenderOptions::kMaxSampleRate);
        else if (argument == "--block")
            options.blockSize = static_cast<int>(
                integerIn(argument, arguments.valueOf(argument), 1, RenderOptions::kMaxBlockSize));
        else if (argument == "--tail")
            options.tailSeconds =
                secondsIn(argument, arguments.valueOf(argument), RenderOptions::kMaxTailSeconds);
        else if (argument == "--format")
            options.format = formatNamed(argument, arguments.valueOf(argument));
        else if (argument == "--compare-blocks")
            options.compareBlocks = blockSizeList(argument, arguments.valueOf(argument));
        else if (argument == "--info")
            options.info = true;
        else if (argument == "--quiet")
            options.quiet = true;
        else if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument == "--version")
            options.version = true;
        else
            throw UsageError("unknown option " + argument);
    }
    checkComparisonOptions(options, given);
    checkFileCount(options, files.size());
    if (!files.empty())
        options.input = files[0];
    if (files.size() == 2)
        options.output = files[1];
    return options;
}

std::string helpText()
{
    return R"(Usage: quelbor-render [options] input.mid output.wav
       quelbor-render --info [--plugin PATH]
       quelbor-render --compare-blocks SIZES [--plugin PATH] [--rate HZ] [--tail S] input.mid

Plays a Standard MIDI File (format 0 or 1) through a VST 2.4 instrument and writes
the audio to a WAV file.

Options:
  --plugin PATH    the instrument library (default: the Quelbor.so installed with
                   this tool)
  --rate HZ        frames per second, 1000 to 768000 (default 44100)
  --block FRAMES   frames per processing call, 1 to 65536 (default 512)
  --tail SECONDS   rendered after the file's last event, 0 to 3600 (default 1)
  --format F       float (32-bit float, the default), 16 or 24 (bit integer)
  --info           print what the plug-in declares, and exit
  --compare-blocks SIZES
                   render at each block size of the list (such as 1,64,512,4096)
                   and compare every render with the first, sample by sample
  --quiet          print neither the progress bar nor the summary
  -h, --help       print this help, and exit
  --version        print the version, and exit

Exit status: 0 on success, 1 when the render fails, 2 on bad usage; with
--compare-blocks, 0 when every render is the same, 3 when any differs.
)";
}
