// How the paths that name plug-ins are read: a search path's folders, and a folder named with
// trailing slashes.
#pragma once

#include <string>
#include <vector>

// The folders of a colon-separated search path (LV2_PATH, VST_PATH, ...), in order, the empty
// ones left out.
std::vector<std::string> searchPathFolders(const std::string& list);

// "Quelbor.lv2/" as "Quelbor.lv2"; "/" stays "/".
std::string withoutTrailingSlashes(std::string path);
