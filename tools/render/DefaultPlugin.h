// Where quelbor-render looks for the instrument when no --plugin is given.
#pragma once

#include <string>

// `pluginOption` (the value of --plugin) when one was given. Else Quelbor.so beside this program
// (as the build leaves them), or in ../lib/vst from it (as `cmake --install` puts them); when
// neither exists, the first, so that the error names it.
std::string pluginPathFor(const std::string& pluginOption);
