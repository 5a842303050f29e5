/*
 * Splits search paths at their colons and trims slashes from the ends of folder names.
 */
#include "tools/render/formats/PluginPaths.h"

std::vector<std::string> searchPathFolders(const std::string& list)
{
    std::vector<std::string> folders;
    std::size_t start = 0;
    for (std::size_t colon = 0; colon != std::string::npos; start = colon + 1)
    {
        colon = list.find(':', start);
        // For the last folder colon is npos, and substr stops at the string's end. "a::b" gives
        // "a" and "b".
        const std::string folder = list.substr(start, colon - start);
        if (!folder.empty())
            folders.push_back(folder);
    }
    return folders;
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
