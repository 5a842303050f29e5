/*
 * Hands out file paths as malloc copies, which the plug-in gives back through freeOne(). pathFor()
 * reaches this object through the record's handle and makes the folder on first use. The
 * destructor removes the folder with its contents, so paths into it are of no use afterwards.
 */
#include "host/Lv2StatePaths.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace
{
// A copy the plug-in frees with freePath (std::free), or null when there is no memory.
char* copyFor(const std::string& path)
{
    char* copy = static_cast<char*>(std::malloc(path.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}
} // namespace

Lv2StatePaths::Lv2StatePaths()
    : mapRecord{this, abstractPath, absolutePath}, makeRecord{this, pathFor},
      freeRecord{this, freeOne}, mapFeature{LV2_STATE__mapPath, &mapRecord},
      makeFeature{LV2_STATE__makePath, &makeRecord}, freeFeature{LV2_STATE__freePath, &freeRecord}
{
}

Lv2StatePaths::~Lv2StatePaths()
{
    if (folder.empty())
        return;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

char* Lv2StatePaths::abstractPath(LV2_State_Map_Path_Handle, const char* absolute)
{
    return copyFor(absolute != nullptr ? absolute : "");
}

char* Lv2StatePaths::absolutePath(LV2_State_Map_Path_Handle, const char* abstract)
{
    if (abstract == nullptr)
        return copyFor("");
    std::error_code error;
    // A relative path is resolved against the current folder: in /work, a.wav gives /work/a.wav.
    const std::filesystem::path made = std::filesystem::absolute(abstract, error);
    return copyFor(error ? abstract : made.string());
}

char* Lv2StatePaths::pathFor(LV2_State_Make_Path_Handle handle, const char* name)
{
    auto& self = *static_cast<Lv2StatePaths*>(handle);
    if (self.folder.empty())
    {
        std::error_code error;
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / "quelbor-render-state-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's; `folder` is set only on success, so a later
        // request tries again.
        if (error || mkdtemp(pattern.data()) == nullptr)
            return nullptr;
        self.folder = pattern;
    }
    // relative_path() drops a leading slash, so /sub/a.wav lands in sub/a.wav under the folder;
    // joining the absolute path would discard the folder.
    const std::filesystem::path path =
        std::filesystem::path(self.folder) /
        std::filesystem::path(name != nullptr ? name : "").relative_path();
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    return copyFor(path.string());
}

void Lv2StatePaths::freeOne(LV2_State_Free_Path_Handle, char* path)
{
    std::free(path);
}
