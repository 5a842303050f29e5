/*
 * Finds the instruments installed on the system and writes them as a text table. Candidates come
 * from two searches: files of the VST 2.4, CLAP and VST3 formats by extension below their usual
 * folders, and LV2 plug-ins from their descriptions through lilv. probePlugins() then tries all of
 * them, and its answers decide which stay, under what name, and which are marked as unloadable.
 * What is left is sorted by format and name.
 */
#include "tools/render/formats/PluginList.h"

#include "tools/render/formats/Lv2Player.h"
#include "tools/render/formats/PluginPaths.h"
#include "tools/render/formats/PluginProbe.h"
#include "tools/render/system/ChildProcess.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// Far longer than any plug-in takes to load; a file that takes longer is marked, not waited for.
constexpr double kLoadSeconds = 5.0;

constexpr const char* kRdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";

struct FileFormat
{
    PluginFormat format;
    const char* pathVariable;
    std::vector<const char*> folders; // below the home folder, /usr/local and /usr
    const char* extension;
};

const FileFormat kFileFormats[] = {
    {PluginFormat::Vst2, "VST_PATH", {"vst", "lxvst"}, ".so"},
    {PluginFormat::Clap, "CLAP_PATH", {"clap"}, ".clap"},
    {PluginFormat::Vst3, "VST3_PATH", {"vst3"}, ".vst3"},
};

std::vector<std::string> foldersOf(const FileFormat& format)
{
    // A variable that is set replaces the usual folders, even when it is empty; it does not add to
    // them.
    if (const char* path = std::getenv(format.pathVariable))
        return searchPathFolders(path);
    std::vector<std::string> folders;
    // With HOME as /home/me, VST 2.4 gets /home/me/.vst and /home/me/.lxvst ahead of the system's
    // folders. Without HOME, the system's folders are searched alone.
    if (const char* home = std::getenv("HOME"))
        for (const char* folder : format.folders)
            folders.push_back(std::string(home) + "/." + folder);
    for (const char* prefix : {"/usr/local/lib/", "/usr/lib/"})
        for (const char* folder : format.folders)
            folders.push_back(prefix + std::string(folder));
    return folders;
}

// A folder of another format's plug-in, whose binary is no plug-in of this one: an LV2 bundle
// (named so, or holding an LV2 manifest), a VST3 bundle.
bool bundleOfAnotherFormat(const fs::directory_entry& entry, const FileFormat& format)
{
    const fs::path extension = entry.path().extension();
    std::error_code error;
    // The format's own extension is let through first, so a .vst3 bundle is not refused in the
    // search for VST3, even if it holds a manifest.
    return extension != format.extension &&
           (extension == ".lv2" || extension == ".vst3" || extension == ".clap" ||
            fs::exists(entry.path() / "manifest.ttl", error));
}

// Each file once, however many folders or links lead to it.
void addFilesBelow(const fs::path& folder, const FileFormat& format,
                   std::vector<ListedPlugin>& files, std::set<std::string>& seen)
{
    std::error_code error;
    // A folder that does not exist sets `error`, so the loop is not entered and nothing is added;
    // most systems lack some of the usual folders.
    fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied,
                                           error);
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error))
    {
        const bool folderEntry = entry->is_directory(error);
        if (folderEntry && bundleOfAnotherFormat(*entry, format))
        {
            // Keeps the search out of the bundle: the .so inside an LV2 bundle would otherwise be
            // listed as a VST 2.4 plug-in.
            entry.disable_recursion_pending();
            continue;
        }
        if (entry->path().extension() != format.extension)
            continue;
        // A folder with the right extension is a bundle, listed as one plug-in and not searched
        // inside.
        if (folderEntry)
            entry.disable_recursion_pending();
        // The path with its links resolved serves as the key in `seen`, and the path as found is
        // what gets listed. If a link in one folder leads to a file in another, the one met first
        // stays. A path that cannot be resolved is its own key.
        const std::string real = fs::weakly_canonical(entry->path(), error).string();
        if (!seen.insert(error ? entry->path().string() : real).second)
            continue;
        // The file's name without its extension stands in until the probe gives the plug-in's own
        // name.
        files.push_back({format.format, entry->path().stem().string(), entry->path().string(), {}});
    }
}

// lilv writes what it finds wrong in a bundle to stderr; the list is what the user asked for.
class StandardErrorSilenced
{
public:
    StandardErrorSilenced() : saved(dup(STDERR_FILENO))
    {
        // Sends out what was written before, so that it is not lost with lilv's messages.
        std::fflush(stderr);
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    }
    ~StandardErrorSilenced()
    {
        // Whatever is still buffered goes to /dev/null before the real stderr is back. Descriptor
        // 2 belongs to the whole process, so messages from other code are dropped too while this
        // object lives.
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    // A copy would restore and close the same saved descriptor a second time.
    StandardErrorSilenced(const StandardErrorSilenced&) = delete;
    StandardErrorSilenced& operator=(const StandardErrorSilenced&) = delete;

private:
    int saved;
};

// One port is enough: an atom input that takes MIDI events, by the same tests as
// Lv2Player::connectPorts().
bool takesMidi(const LilvPlugin* plugin, Lv2World& world)
{
    const LilvNode* input = world.node(LV2_CORE__InputPort);
    const LilvNode* atomPort = world.node(LV2_ATOM__AtomPort);
    const LilvNode* midi = world.node(LV2_MIDI__MidiEvent);
    for (std::uint32_t index = 0; index < lilv_plugin_get_num_ports(plugin); ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        if (lilv_port_is_a(plugin, port, input) && lilv_port_is_a(plugin, port, atomPort) &&
            lilv_port_supports_event(plugin, port, midi))
            return true;
    }
    return false;
}

// Audio out and none in: a plug-in with an audio input works on a sound, as a MIDI gate does.
bool soundsOnItsOwn(const LilvPlugin* plugin, Lv2World& world)
{
    const LilvNode* audio = world.node(LV2_CORE__AudioPort);
    return lilv_plugin_get_num_ports_of_class(plugin, world.node(LV2_CORE__OutputPort), audio,
                                              nullptr) > 0 &&
           lilv_plugin_get_num_ports_of_class(plugin, world.node(LV2_CORE__InputPort), audio,
                                              nullptr) == 0;
}

// By the type the plug-in declares, not through lilv's class tree, which needs the bundle that
// describes LV2's classes on the path: an instrument, or a MIDI input and audio outputs without
// an audio input.
bool declaredInstrument(const LilvPlugin* plugin, Lv2World& world)
{
    LilvNodes* types = lilv_plugin_get_value(plugin, world.node(kRdfType));
    const bool instrument =
        types != nullptr && lilv_nodes_contains(types, world.node(LV2_CORE__InstrumentPlugin));
    lilv_nodes_free(types);
    return instrument || (takesMidi(plugin, world) && soundsOnItsOwn(plugin, world));
}

void addLv2Instruments(std::vector<ListedPlugin>& plugins)
{
    // Declared before the world, so it is destroyed after it and also covers what lilv writes
    // while the world is taken down.
    const StandardErrorSilenced silenced;
    Lv2World world;
    world.loadPath(lv2PathOfEnvironment());
    const LilvPlugins* all = world.plugins();
    LILV_FOREACH(plugins, i, all)
    {
        const LilvPlugin* plugin = lilv_plugins_get(all, i);
        if (!declaredInstrument(plugin, world))
            continue;
        LilvNode* name = lilv_plugin_get_name(plugin);
        // For LV2 the listed path is the plug-in's URI, which Lv2Player accepts in place of a
        // folder. The strings are copied before the name's node is freed.
        plugins.push_back({PluginFormat::Lv2,
                           name != nullptr ? lilv_node_as_string(name) : "",
                           lilv_node_as_uri(lilv_plugin_get_uri(plugin)),
                           {}});
        lilv_node_free(name);
    }
}
} // namespace

std::vector<ListedPlugin> listPlugins()
{
    std::vector<ListedPlugin> candidates;
    std::set<std::string> seen;
    for (const FileFormat& format : kFileFormats)
        for (const std::string& folder : foldersOf(format))
            addFilesBelow(folder, format, candidates, seen);
    addLv2Instruments(candidates);

    std::vector<std::string> paths;
    for (const ListedPlugin& candidate : candidates)
        paths.push_back(candidate.path);
    // The answers are matched by index, probed[i] for candidates[i], so the candidates must keep
    // their order until the loop below is done.
    const std::vector<ProbedPlugin> probed = probePlugins(paths, processorsToRunOn(), kLoadSeconds);
    std::vector<ListedPlugin> plugins;
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        ListedPlugin plugin = candidates[i];
        switch (probed[i].kind)
        {
        case ProbedPlugin::Kind::Instrument:
            // The name a plug-in reports replaces the file's name, unless it is empty. LV2
            // plug-ins keep the name from their description.
            if (plugin.format != PluginFormat::Lv2 && !probed[i].text.empty())
                plugin.name = probed[i].text;
            break;
        case ProbedPlugin::Kind::Failed:
            // Kept in the list with the reason, so that the user learns why a plug-in that is
            // installed cannot be used.
            plugin.unloadable = probed[i].text;
            break;
        case ProbedPlugin::Kind::NotInstrument:
        case ProbedPlugin::Kind::NoEntry:
            // Goes on with the next candidate of the loop, past the push_back below.
            continue;
        }
        plugins.push_back(plugin);
    }
    // Formats follow the order of the enumeration: VST 2.4, LV2, CLAP, VST3. Within one, names
    // compare byte by byte, so "Zed" comes before "alpha", and equal names stay in the order they
    // were found.
    std::stable_sort(plugins.begin(), plugins.end(),
                     [](const ListedPlugin& a, const ListedPlugin& b)
                     { return a.format != b.format ? a.format < b.format : a.name < b.name; });
    return plugins;
}

std::string pluginListText(const std::vector<ListedPlugin>& plugins)
{
    std::string text;
    // One line a plug-in, with tabs between format, name and path, and a fourth field only for one
    // that cannot be loaded.
    for (const ListedPlugin& plugin : plugins)
        text += std::string(formatName(plugin.format)) + "\t" + plugin.name + "\t" + plugin.path +
                (plugin.unloadable.empty() ? "" : "\tcannot be loaded: " + plugin.unloadable) +
                "\n";
    return text;
}
