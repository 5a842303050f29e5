/*
 * Settles, once and up front, which plug-in is loaded and under which names the input and output
 * go; a missing --plugin falls back to a path derived from the running program's own folder.
 */
#include "tools/render/Invocation.h"

#include <filesystem>

namespace
{
constexpr const char* kPluginFileName = "Quelbor.so";
} // namespace

Invocation resolveCommandLine(const RenderOptions& options)
{
    return Invocation{
        options,
        choosePlugin(options.plugin.empty() ? defaultPluginPath() : options.plugin, options.preset),
        namedInput(options.input), namedOutput(options.output)};
}

std::string programPath()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

std::string defaultPluginPath()
{
    const std::string program = programPath();
    // When the link cannot be read, the search starts from the current directory.
    const std::filesystem::path folder =
        program.empty() ? std::filesystem::path(".") : std::filesystem::path(program).parent_path();
    const std::filesystem::path beside = folder / kPluginFileName;
    const std::filesystem::path installed = folder / ".." / "lib" / "vst" / kPluginFileName;
    std::error_code error;
    // The error_code overloads make a folder that cannot be examined count as "not there" instead
    // of throwing.
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
        return installed.lexically_normal().string();
    return beside.string();
}
