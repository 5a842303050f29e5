// Where quelbor-render looks for the instrument when no --plugin is given.
#pragma once

#include <string>

// Quelbor.so beside this program (as the build leaves them), else in ../lib/vst from it (as
// `cmake --install` puts them). When neither exists, the first, so that the error names it.
std::string defaultPluginPath();
