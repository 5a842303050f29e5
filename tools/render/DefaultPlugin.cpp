/*
 * Picks the plug-in path: the option if given, else a search relative to the running executable,
 * not the current directory.
 */
#include "tools/render/DefaultPlugin.h"

#include <filesystem>

namespace
{
constexpr const char* kPluginFileName = "Quelbor.so";

std::filesystem::path programFolder()
{
    std::error_code error;
    // The error_code overload does not throw; if the link cannot be read, the search falls back to
    // the current directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(".") : program.parent_path();
}
} // namespace

std::string pluginPathFor(const std::string& pluginOption)
{
    if (!pluginOption.empty())
        return pluginOption;
    const std::filesystem::path folder = programFolder();
    const std::filesystem::path beside = folder / kPluginFileName;
    const std::filesystem::path installed = folder / ".." / "lib" / "vst" / kPluginFileName;
    std::error_code error;
    // The installed copy is chosen only when none lies beside the program.
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
        return installed.lexically_normal().string();
    return beside.string();
}
