// The command line of quelbor-render: its options, their ranges and the help text.
#pragma once

#include "tools/render/wav/SampleFormat.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Bad usage: the message says which argument and why, in one line.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct RenderOptions
{
    static constexpr std::int64_t kMinSampleRate = 1000;
    static constexpr std::int64_t kMaxSampleRate = 768000;
    static constexpr int kMaxBlockSize = 65536;
    static constexpr double kMaxTailSeconds = 3600.0;
    static constexpr double kMaxTimeoutSeconds = 86400.0;
    static constexpr int kMaxJobs = 1024;

    std::string input;  // "-": standard input
    std::string output; // "-": standard output
    std::string plugin; // empty: the default plug-in (defaultPluginPath, Invocation.h)
    std::string preset; // empty: the plug-in's own sound
    std::int64_t sampleRate = 44100;
    int blockSize = 512;
    double tailSeconds = 1.0;
    SampleFormat format = SampleFormat::Float32;
    bool info = false;
    bool listPlugins = false;
    bool quiet = false;
    bool strict = false; // refuse damaged MIDI files instead of repairing them
    bool help = false;
    bool version = false;
    // With --compare-blocks: the block sizes to render at, the first the reference; empty
    // otherwise.
    std::vector<int> compareBlocks;
    // --check-timing: the onset probe and the block-size comparison; input may be empty.
    bool checkTiming = false;
    // --write-probe: the host probe is written to output.
    bool writeProbe = false;
    // --check-host: `recording` is checked against input, the probe when input is empty.
    bool checkHost = false;
    std::string recording;
    // The longest one render may take, in seconds; 0 for no limit. Each render of a check has
    // 600 unless told otherwise, far longer than a working instrument takes, so that only a
    // hung one meets it, and so has --info's loading; a WAV render has none unless one is given.
    double timeoutSeconds = 600.0;
    // Renders of a check run side by side; 0: as many as the processors the process may run on.
    int jobs = 0;
};

// Reads argv[1 ...] as GNU tools do (getopt_long): options anywhere, `--option value` or
// `--option=value`, `--` before files that start with "-". Throws UsageError for:
// - an unknown option, or a missing, unexpected or out-of-range value;
// - an option that does not go with the mode asked for (--compare-blocks, --check-timing);
// - the wrong number of files: two to render, one with --compare-blocks and --write-probe, one
//   or two with --check-host, none with --info; --help and --version take anything.
RenderOptions parseCommandLine(int argc, const char* const* argv);

std::string helpText();
