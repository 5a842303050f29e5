// What a plug-in file is, found by loading it as a host would, in a child process of its own
// with a time limit: a plug-in that crashes, hangs or prints as it loads costs its own answer
// only. --list-plugins asks it of every file of the VST 2.4, CLAP and VST3 folders.
#pragma once

#include <string>
#include <vector>

struct ProbedPlugin
{
    enum class Kind
    {
        Instrument,    // `text` is the name it gives itself, empty when it gives none
        NotInstrument, // an effect, or no note input
        NoEntry,       // a library that exports no entry of its format: no plug-in of it
        Failed,        // `text` says why it could not be loaded, in one line
    } kind;
    std::string text;
};

// Each path as a plug-in of the format the path says (formatOf), at most `parallel` at once,
// each given `timeoutSeconds`; the answers in the order of the paths. Throws std::runtime_error
// only when a child process cannot be made.
std::vector<ProbedPlugin> probePlugins(const std::vector<std::string>& paths, int parallel,
                                       double timeoutSeconds);
