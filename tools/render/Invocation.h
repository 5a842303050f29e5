// What the command line asks for, resolved once by main: the plug-in to load and the files to
// read and write, each as it is opened and as messages name it. Everything below main takes
// this record and works out no name or path again.
#pragma once

#include "tools/render/CommandLine.h"
#include "tools/render/formats/Player.h"
#include "tools/render/system/StandardStreams.h"

#include <string>

struct Invocation
{
    // The settings as parsed; its input, output and plugin are the command line's own words,
    // which only resolveCommandLine reads.
    RenderOptions options;
    PluginChoice plugin;
    NamedFile input;  // path empty: none given
    NamedFile output; // path empty: none given
};

Invocation resolveCommandLine(const RenderOptions& options);

// This program's file, as the system knows it; empty when it cannot be told.
std::string programPath();

// Where the instrument is looked for when --plugin names none: Quelbor.so beside this program
// (as the build leaves them), or in ../lib/vst from it (as `cmake --install` puts them); when
// neither exists, the first, so that the error names it.
std::string defaultPluginPath();
