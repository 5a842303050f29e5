// What quelbor-render --info prints: what a plug-in declares about itself.
#pragma once

#include "tools/render/Invocation.h"

#include <string>

// Loads the plug-in chosen, opens it and closes it as a host does, and returns its
// path, its format, what it declares (formats/Player.h) and the delay it declares in frames,
// one per line. Throws as LoadedPlugin does.
std::string pluginInfo(const Invocation& invocation);
