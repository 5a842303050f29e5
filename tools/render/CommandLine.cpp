/*
 * Turns the program's arguments into a RenderOptions, or throws a UsageError at the first thing it
 * cannot accept. getopt_long splits the arguments; each option it finds is checked on its own and
 * stored by apply, and its code is kept in a list of what was typed. Only after that scan are the
 * options judged against each other, because they may come in any order; then the time limit is
 * settled, the files are counted and the mode decides what each file is. An option's code ties its
 * table entry, its case in apply and its name in messages together, so a new option needs all
 * three, and a look at the mode rules.
 */
#include "tools/render/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <getopt.h>
#include <vector>

namespace
{
// getopt_long's codes for options without a short form: above any character.
enum OptionCode
{
    kPlugin = 256,
    kPreset,
    kRate,
    kBlock,
    kTail,
    kFormat,
    kCompareBlocks,
    kCheckTiming,
    kWriteProbe,
    kCheckHost,
    kTimeout,
    kJobs,
    kInfo,
    kListPlugins,
    kQuiet,
    kStrict,
    kVersion,
    // The same code as the short form, so -h and --help reach apply as one case and one entry in
    // the list of given options.
    kHelp = 'h',
};

// The third field is null throughout, which makes getopt_long return the fourth, the code, instead
// of storing it somewhere. The row of zeros ends the table for getopt_long.
const option kOptions[] = {
    {"plugin", required_argument, nullptr, kPlugin},
    {"preset", required_argument, nullptr, kPreset},
    {"rate", required_argument, nullptr, kRate},
    {"block", required_argument, nullptr, kBlock},
    {"tail", required_argument, nullptr, kTail},
    {"format", required_argument, nullptr, kFormat},
    {"compare-blocks", required_argument, nullptr, kCompareBlocks},
    {"check-timing", no_argument, nullptr, kCheckTiming},
    {"write-probe", no_argument, nullptr, kWriteProbe},
    {"check-host", no_argument, nullptr, kCheckHost},
    {"timeout", required_argument, nullptr, kTimeout},
    {"jobs", required_argument, nullptr, kJobs},
    {"info", no_argument, nullptr, kInfo},
    {"list-plugins", no_argument, nullptr, kListPlugins},
    {"quiet", no_argument, nullptr, kQuiet},
    {"strict", no_argument, nullptr, kStrict},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
// Leading ':': a missing value is reported as ':' rather than '?'.
constexpr const char* kShortOptions = ":h";

// The name to show for a code. The table is searched first, so 'h' gives "--help" even when -h was
// typed; a character that is not in the table, such as 'x', gives "-x". The null check skips the
// closing row, which has no name to build a string from.
std::string optionName(int code)
{
    for (const option& known : kOptions)
        if (known.name != nullptr && known.val == code)
            return std::string("--") + known.name;
    return "-" + std::string(1, static_cast<char>(code));
}

// Being noreturn, it lets callers such as formatNamed end on this call without a return value.
[[noreturn]] void failRange(int code, const std::string& value, const std::string& range)
{
    throw UsageError(optionName(code) + " " + value + ": expected " + range);
}

// Reads the whole value as a decimal number between low and high, both included. "12x" fails
// because the conversion stops at the x, and "1e3" because it stops at the e.
std::int64_t integerIn(int code, const std::string& value, std::int64_t low, std::int64_t high)
{
    const std::string range =
        "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a code left by an
    // earlier call would otherwise refuse a good number.
    errno = 0;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    // The empty value needs its own test: strtoll reads it as 0 with end already at the
    // terminator, which would pass wherever 0 is in range.
    if (value.empty() || *end != '\0' || errno != 0 || number < low || number > high)
        failRange(code, value, range);
    return number;
}

// Fractions such as "0.5" are accepted. The limit is shown as an int in the message, so it should
// be a whole number of seconds.
double secondsIn(int code, const std::string& value, double high)
{
    const std::string range = "seconds from 0 to " + std::to_string(static_cast<int>(high));
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // strtod also reads "nan" and "inf", and returns infinity for a number too large. NaN compares
    // false with both limits, so without isfinite it would pass as in range.
    if (value.empty() || *end != '\0' || !std::isfinite(number) || number < 0.0 || number > high)
        failRange(code, value, range);
    return number;
}

SampleFormat formatNamed(int code, const std::string& value)
{
    if (value == "float")
        return SampleFormat::Float32;
    if (value == "16")
        return SampleFormat::Pcm16;
    if (value == "24")
        return SampleFormat::Pcm24;
    failRange(code, value, "float, 16 or 24");
}

// "1,64,512": at least two sizes, since each is compared with the first; a size may repeat,
// which checks that two renders alike give the same samples.
std::vector<int> blockSizeList(int code, const std::string& value)
{
    const std::string expected =
        "two or more block sizes separated by commas, such as 1,64,512,4096";
    std::vector<int> sizes;
    std::size_t start = 0;
    for (std::size_t comma = 0; comma != std::string::npos; start = comma + 1)
    {
        // For "1,64" the first pass finds the comma at 1 and takes "1"; the second starts at 2,
        // finds no comma and takes the rest, "64". The loop then ends because comma is npos,
        // before the wrapped start is used.
        comma = value.find(',', start);
        const std::string size = value.substr(start, comma - start);
        // Reached for an empty value, for "1,,64" and for a trailing comma as in "1,", so that the
        // message shows the whole list and its form rather than an empty number.
        if (size.empty())
            failRange(code, value, expected);
        sizes.push_back(static_cast<int>(integerIn(code, size, 1, RenderOptions::kMaxBlockSize)));
    }
    if (sizes.size() < 2)
        failRange(code, value, expected);
    return sizes;
}

// Checks one value by itself and stores it. An option given twice keeps its last value, while the
// flags can only be switched on. Whether options fit together is left to checkModeOptions, since a
// later argument may still change the mode.
void apply(RenderOptions& options, int code, const std::string& value)
{
    switch (code)
    {
    case kPlugin:
        // An empty path would load the default plug-in, which was not asked for.
        if (value.empty())
            throw UsageError("--plugin needs a path; an empty one names no file");
        options.plugin = value;
        break;
    case kPreset:
        if (value.empty())
            throw UsageError("--preset needs a file or an LV2 preset's URI; an empty one names "
                             "none");
        options.preset = value;
        break;
    case kRate:
        options.sampleRate =
            integerIn(code, value, RenderOptions::kMinSampleRate, RenderOptions::kMaxSampleRate);
        break;
    case kBlock:
        options.blockSize =
            static_cast<int>(integerIn(code, value, 1, RenderOptions::kMaxBlockSize));
        break;
    case kTail:
        options.tailSeconds = secondsIn(code, value, RenderOptions::kMaxTailSeconds);
        break;
    case kFormat:
        options.format = formatNamed(code, value);
        break;
    case kCompareBlocks:
        options.compareBlocks = blockSizeList(code, value);
        break;
    case kCheckTiming:
        options.checkTiming = true;
        break;
    case kWriteProbe:
        options.writeProbe = true;
        break;
    case kCheckHost:
        options.checkHost = true;
        break;
    case kTimeout:
        options.timeoutSeconds = secondsIn(code, value, RenderOptions::kMaxTimeoutSeconds);
        break;
    case kJobs:
        options.jobs = static_cast<int>(integerIn(code, value, 1, RenderOptions::kMaxJobs));
        break;
    case kInfo:
        options.info = true;
        break;
    case kListPlugins:
        options.listPlugins = true;
        break;
    case kQuiet:
        options.quiet = true;
        break;
    case kStrict:
        options.strict = true;
        break;
    case kHelp:
        options.help = true;
        break;
    case kVersion:
        options.version = true;
        break;
    default:
        break;
    }
}

// getopt_long's '?': an unknown option, or a value given to one that takes none.
[[noreturn]] void failUnknown(const std::string& argument)
{
    // getopt_long returns '?' for both mistakes and tells them apart by optopt: the option's code
    // when a value was given to a long option that takes none, as in "--info=3", and 0 when no
    // long option matches.
    const bool longOption = argument.rfind("--", 0) == 0;
    if (longOption && optopt != 0)
        throw UsageError(optionName(optopt) + " takes no value");
    // Only the name is reported: "--foo=3" becomes "--foo". Without '=' find returns npos and the
    // whole argument is kept.
    if (longOption)
        throw UsageError("unknown option " + argument.substr(0, argument.find('=')));
    throw UsageError("unknown option " + optionName(optopt));
}

// True for the modes that measure or compare instead of writing one file. blockSizeList refuses
// fewer than two sizes, so a list that is not empty means --compare-blocks was given.
bool checking(const RenderOptions& options)
{
    return !options.compareBlocks.empty() || options.checkTiming || options.checkHost;
}

// Each mode has its own count, and a plain render is what remains when no mode was chosen.
void checkFileCount(const RenderOptions& options, std::size_t files)
{
    if (options.help || options.version)
        return;
    if (options.info && files != 0)
        throw UsageError("--info takes no files");
    if (options.listPlugins && files != 0)
        throw UsageError("--list-plugins takes no files");
    if (!options.compareBlocks.empty() && files != 1)
        throw UsageError("--compare-blocks takes one file: the input MIDI file");
    if (options.checkTiming && files > 1)
        throw UsageError("--check-timing takes at most one file: a MIDI file to compare block "
                         "sizes on");
    if (options.writeProbe && files != 1)
        throw UsageError("--write-probe takes one file: the MIDI file to write");
    if (options.checkHost && (files < 1 || files > 2))
        throw UsageError("--check-host takes a recording (a WAV file) and, after it, the MIDI "
                         "file it plays, the probe when none is given");
    if (!options.info && !options.listPlugins && !checking(options) && !options.writeProbe &&
        files != 2)
        throw UsageError("expected an input MIDI file and an output WAV file");
}

// RenderOptions cannot tell a default from the same value typed out: after "--block 512" blockSize
// is what it was before. Rules about what the user asked for therefore look at the list of codes.
bool wasGiven(const std::vector<int>& given, int code)
{
    return std::find(given.begin(), given.end(), code) != given.end();
}

// The options of one WAV render, which the checks have no use for, and the one option of the
// checks that a WAV render has none for.
void checkModeOptions(const RenderOptions& options, const std::vector<int>& given)
{
    // This mode names what it allows, not what it refuses, so a newly added option is refused here
    // until it is let in. The other check modes are refused by the same loop.
    if (options.writeProbe)
    {
        for (const int code : given)
            if (code != kWriteProbe && code != kHelp && code != kVersion)
                throw UsageError(optionName(code) + " does not go with --write-probe");
        return;
    }
    if (options.checkHost)
    {
        // The order of this list, not that of the command line, decides which option is named when
        // several do not fit. Refusing the two other checks here means the code below has only
        // those two left to tell apart.
        for (const int code : {kRate, kBlock, kFormat, kPreset, kQuiet, kJobs, kInfo, kListPlugins,
                               kCompareBlocks, kCheckTiming})
            if (wasGiven(given, code))
                throw UsageError(optionName(code) + " does not go with --check-host" +
                                 (code == kRate ? ": the recording's rate is used" : ""));
        return;
    }
    // What remains here is a plain render, --info or --list-plugins.
    if (!checking(options))
    {
        if (wasGiven(given, kJobs))
            throw UsageError("--jobs goes with --compare-blocks or --check-timing");
        return;
    }
    // The mode named in the messages below. One of the two is certain at this point: checking was
    // true and --check-host has already returned.
    const int mode = options.checkTiming ? kCheckTiming : kCompareBlocks;
    if (options.checkTiming && !options.compareBlocks.empty())
        throw UsageError("--check-timing does not go with --compare-blocks: it compares block "
                         "sizes itself");
    for (const int code : {kBlock, kFormat, kQuiet, kInfo})
        if (wasGiven(given, code))
            throw UsageError(optionName(code) + " does not go with " + optionName(mode));
}
} // namespace

// The pointers are copied so that the caller's argv keeps its order; the const_cast only satisfies
// getopt_long's signature. getopt_long keeps its state in global variables, so two calls must not
// overlap in different threads.
RenderOptions parseCommandLine(int argc, const char* const* argv)
{
    // getopt_long reorders the pointers (options first), never the strings.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(const_cast<char*>(argv[i]));
    // Ends the array as argv itself ends; it is left out again when the files are collected.
    arguments.push_back(nullptr);
    optind = 0; // 0 rather than 1: glibc starts its scan afresh
    opterr = 0; // its messages are ours, in one line

    RenderOptions options;
    std::vector<int> given;
    for (int code = 0;
         (code = getopt_long(argc, arguments.data(), kShortOptions, kOptions, nullptr)) != -1;)
    {
        if (code == '?')
            failUnknown(arguments[static_cast<std::size_t>(optind - 1)]);
        // For a missing value optopt holds the option's code, so a bare "--rate" at the end gives
        // "--rate needs a value".
        if (code == ':')
            throw UsageError(optionName(optopt) + " needs a value");
        // optarg is null for an option without a value, and a std::string must not be built from
        // null.
        apply(options, code, optarg != nullptr ? optarg : "");
        given.push_back(code);
    }
    // By now the options stand first and optind is the index of the first file. "in.mid --rate
    // 48000 out.wav" has become "--rate 48000 in.mid out.wav" after the program's name, so optind
    // is 3 and both files follow in the order typed.
    const std::vector<std::string> files(arguments.begin() + optind, arguments.end() - 1);
    // Runs before the files are counted, so an option that does not fit the mode is reported ahead
    // of a wrong number of files.
    checkModeOptions(options, given);
    // A WAV render may take as long as its file lasts: it has a limit only when one is given.
    if (!checking(options) && !options.info && !wasGiven(given, kTimeout))
        options.timeoutSeconds = 0.0;
    checkFileCount(options, files.size());
    if (options.writeProbe)
        options.output = files[0];
    else if (options.checkHost)
    {
        options.recording = files[0];
        // With the recording alone, input stays empty, which stands for the probe.
        if (files.size() == 2)
            options.input = files[1];
    }
    else
    {
        // --compare-blocks and --check-timing share this branch with the plain render: their one
        // file is the input and output stays empty. --check-timing may come without a file, which
        // leaves input empty too.
        if (!files.empty())
            options.input = files[0];
        if (files.size() == 2)
            options.output = files[1];
    }
    return options;
}

std::string helpText()
{
    // The ranges and defaults in this text are typed by hand, so a change to a limit or a default
    // in RenderOptions has to be repeated here. The text starts right after the opening
    // parenthesis, so no blank line is printed first, and it ends with its own line break.
    return R"(Usage: quelbor-render [options] input.mid output.wav
       quelbor-render --info [--plugin PATH] [--timeout SECONDS]
       quelbor-render --list-plugins
       quelbor-render --compare-blocks SIZES [--plugin PATH] [--preset PRESET] [--rate HZ] [--tail SECONDS] [--strict] [--timeout SECONDS] [--jobs N] input.mid
       quelbor-render --check-timing [--plugin PATH] [--preset PRESET] [--rate HZ] [--tail SECONDS] [--strict] [--timeout SECONDS] [--jobs N] [input.mid]
       quelbor-render --write-probe probe.mid
       quelbor-render --check-host [--plugin PATH] [--tail SECONDS] [--strict] [--timeout SECONDS] recording.wav [input.mid]
       quelbor-render -h | --help | --version

Plays a Standard MIDI File (format 0 or 1) through an instrument (VST 2.4, LV2,
CLAP, VST3) and writes the audio to a WAV file. "-" reads the MIDI file from standard input, or
writes the WAV file to standard output.

Options (--option VALUE or --option=VALUE):
  --plugin PATH    the instrument: a VST 2.4 library, an LV2 bundle's folder, an
                   LV2 plug-in's URI, a .clap file or a .vst3 bundle (default: the
                   Quelbor.so installed with this tool)
  --preset PRESET  the instrument's sound, applied before it plays: an LV2 preset's
                   URI or state file, a VST 2.4 .fxp or .fxb file, a CLAP state
                   file or a VST3 .vstpreset file
  --rate HZ        frames per second, 1000 to 768000 (default 44100)
  --block FRAMES   frames per processing call, 1 to 65536 (default 512)
  --tail SECONDS   rendered after the file's last event, 0 to 3600 (default 1)
  --format F       float (32-bit float, the default), 16 or 24 (bit integer)
  --strict         refuse a damaged MIDI file instead of repairing what is plain
  --info           print what the plug-in declares, and exit
  --list-plugins   list the instruments in each format's folders, and exit
  --compare-blocks SIZES
                   render at each block size of the list (such as 1,64,512,4096)
                   and compare every render with the first, sample by sample
  --check-timing   find where probe notes start against the frame they were sent
                   at, 64 at block size 64 and 64 at block size 512, then compare
                   block sizes 1,64,512,4096 on the MIDI file (or on a built-in
                   dense one)
  --write-probe    write the host probe, a MIDI file of about 30 s to play through
                   Quelbor in a host and export from bar 1 to the end
  --check-host     check a host's recording or export of Quelbor playing the MIDI
                   file (the probe when none is given) against the exact render at
                   the recording's rate: where the piece starts, the rate, where each
                   note starts and stops, notes missing and extra, the level
  --timeout SECONDS
                   end a render that takes longer and count it as failed, 0 for
                   no limit; with the checks (default 600) each of their renders,
                   with --info (default 600) the plug-in's loading, else the WAV
                   render (no limit unless given)
  --jobs N         with --compare-blocks and --check-timing: renders run side by
                   side, 1 to 1024 (default: the processors this process may run on)
  --quiet          print neither the progress bar nor the summary
  -h, --help       print this help, and exit
  --version        print the version, and exit

Exit status: 0 on success, 1 when the render fails, 2 on bad usage; with
--compare-blocks, 0 when every render is the same, 3 when any differs; with
--check-timing, 0 when every note starts on its frame and every block size gives
the same samples, 3 when either check finds a difference (a fault of timing, or
samples that depend on the block size), 1 when timing could not be measured (a
render failed, no sound, or output that differs between two renders alike);
with --check-host, 0 when every note starts and stops on its frame once the
piece's start is found (a latency is named, not a fault), 3 when notes are
moved, missing or extra, 1 when the recording cannot be checked (unreadable,
silent, resampled, cut, or not Quelbor playing the file).
)";
}
