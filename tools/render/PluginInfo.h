// What quelbor-render --info prints: what a plug-in declares about itself.
#pragma once

#include "tools/render/CommandLine.h"

#include <string>

// Loads the plug-in the options name, opens it and closes it as a host does, and returns its
// path, the record's counts, flags and unique ID, and its answers to the name, category and
// VST-version requests, one per line. Throws HostError as LoadedPlugin does.
std::string pluginInfo(const RenderOptions& options);
