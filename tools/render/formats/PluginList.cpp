#include "tools/render/formats/PluginList.h"

#include "tools/render/formats/Lv2Player.h"
#include "tools/render/formats/PluginPaths.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;

struct FileFormat
{
    PluginFormat format;
    const char* pathVariable;
    const char* homeFolder;
    const char* systemFolder; // below /usr/local and /usr
    const char* extension;
};

const FileFormat kFileFormats[] = {
    {PluginFormat::Vst2, "VST_PATH", ".vst", "lib/vst", ".so"},
    {PluginFormat::Clap, "CLAP_PATH", ".clap", "lib/clap", ".clap"},
    {PluginFormat::Vst3, "VST3_PATH", ".vst3", "lib/vst3", ".vst3"},
};

std::vector<std::string> foldersOf(const FileFormat& format)
{
    if (const char* path = std::getenv(format.pathVariable))
        return searchPathFolders(path);
    std::vector<std::string> folders;
    if (const char* home = std::getenv("HOME"))
        folders.push_back(std::string(home) + "/" + format.homeFolder);
    for (const char* prefix : {"/usr/local/", "/usr/"})
        folders.push_back(prefix + std::string(format.systemFolder));
    return folders;
}

// A bundle (a VST3 folder) is listed as it is, not searched.
void addFilesBelow(const fs::path& folder, const FileFormat& format,
                   std::vector<ListedPlugin>& plugins)
{
    std::error_code error;
    fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied,
                                           error);
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error))
    {
        // An LV2 bundle's binary is no plug-in of another format.
        if (entry->path().extension() == ".lv2")
            entry.disable_recursion_pending();
        if (entry->path().extension() != format.extension)
            continue;
        if (entry->is_directory(error))
            entry.disable_recursion_pending();
        plugins.push_back({format.format, entry->path().stem().string(), entry->path().string()});
    }
}

void addLv2Instruments(std::vector<ListedPlugin>& plugins)
{
    Lv2World world;
    world.loadPath(lv2PathOfEnvironment());
    const LilvNode* instrument = world.node(LV2_CORE__InstrumentPlugin);
    const LilvPlugins* all = world.plugins();
    LILV_FOREACH(plugins, i, all)
    {
        const LilvPlugin* plugin = lilv_plugins_get(all, i);
        if (!lilv_node_equals(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin)), instrument))
            continue;
        LilvNode* name = lilv_plugin_get_name(plugin);
        char* bundle =
            lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)), nullptr);
        plugins.push_back({PluginFormat::Lv2, name != nullptr ? lilv_node_as_string(name) : "",
                           bundle != nullptr ? withoutTrailingSlashes(bundle) : ""});
        lilv_free(bundle);
        lilv_node_free(name);
    }
}
} // namespace

std::vector<ListedPlugin> listPlugins()
{
    std::vector<ListedPlugin> plugins;
    for (const FileFormat& format : kFileFormats)
        for (const std::string& folder : foldersOf(format))
            addFilesBelow(folder, format, plugins);
    addLv2Instruments(plugins);
    std::stable_sort(plugins.begin(), plugins.end(),
                     [](const ListedPlugin& a, const ListedPlugin& b)
                     { return a.format != b.format ? a.format < b.format : a.name < b.name; });
    return plugins;
}

std::string pluginListText(const std::vector<ListedPlugin>& plugins)
{
    std::string text;
    for (const ListedPlugin& plugin : plugins)
        text +=
            std::string(formatName(plugin.format)) + "\t" + plugin.name + "\t" + plugin.path + "\n";
    return text;
}
