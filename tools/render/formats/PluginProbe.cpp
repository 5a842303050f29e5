#include "tools/render/formats/PluginProbe.h"

#include "host/Vst3Host.h"
#include "tools/render/formats/Player.h"
#include "tools/render/system/ChildRender.h"
#include "tools/render/system/Messages.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/wait.h>

namespace
{
// The first byte of the child's answer: its kind; a name or a reason follows.
constexpr char kInstrument = 'I';
constexpr char kNotInstrument = 'E';
constexpr char kNoEntry = 'N';
constexpr char kFailed = 'F';
// The rate and block size a plug-in is made at to be asked what it is.
constexpr float kSampleRate = 44100.0f;
constexpr int kBlockSize = 512;
// A reason is one line of at most this many bytes.
constexpr std::size_t kLongestReason = 300;

std::vector<const char*> entriesOf(PluginFormat format)
{
    switch (format)
    {
    case PluginFormat::Vst2:
        return {"VSTPluginMain", "main"};
    case PluginFormat::Clap:
        return {"clap_entry"};
    case PluginFormat::Vst3:
        return {"GetPluginFactory"};
    case PluginFormat::Lv2:
        break;
    }
    return {};
}

// Messages begin with the path they concern, which the list shows beside them already.
std::string withoutPath(std::string text, const std::string& path)
{
    for (const std::string& prefix : {path + ": ", path + ":"})
        if (text.rfind(prefix, 0) == 0)
            text.erase(0, prefix.size());
    for (char& character : text)
        if (character == '\n' || character == '\t')
            character = ' ';
    return text.substr(0, kLongestReason);
}

// The plug-in is left as it is, not freed: the child ends as soon as it has answered, and a
// plug-in that fails as it is freed (a thread of its own still running) has loaded.
std::string answerFor(const std::string& path)
{
    // The path as listed, so that messages begin with what the list shows.
    const PluginChoice plugin{path, path, formatOf(path), ""};
    const PluginFormat format = plugin.format;
    if (format == PluginFormat::Lv2)
        return kInstrument + openPlayer(plugin, kSampleRate, kBlockSize).release()->name();
    const std::string binary = format == PluginFormat::Vst3 ? vst3BinaryPath(path) : path;
    void* handle = dlopen(binary.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
        return kFailed + withoutPath(dlerror(), path);
    bool exported = false;
    for (const char* entry : entriesOf(format))
        exported = exported || dlsym(handle, entry) != nullptr;
    if (!exported)
        return std::string(1, kNoEntry);
    Player* player = openPlayer(plugin, kSampleRate, kBlockSize).release();
    if (!player->notAnInstrument().empty())
        return std::string(1, kNotInstrument);
    return kInstrument + player->name();
}

std::string endingAsLoaded(int status)
{
    if (WIFSIGNALED(status))
        return "it was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ") as it was loaded";
    return "it ended the process with exit status " + std::to_string(WEXITSTATUS(status)) +
           " as it was loaded";
}

ProbedPlugin probedFrom(const ChildResult& result, const std::string& path, double timeoutSeconds)
{
    if (result.timedOut)
        return {ProbedPlugin::Kind::Failed,
                "it did not load within " + figure("%g", timeoutSeconds) + " s"};
    if (result.saidWhy)
        return {ProbedPlugin::Kind::Failed, withoutPath(result.failure, path)};
    if (!result.succeeded() || result.figures.empty())
        return {ProbedPlugin::Kind::Failed, endingAsLoaded(result.status)};
    const std::string& answer = result.figures;
    const std::string text = answer.substr(1);
    switch (answer.front())
    {
    case kInstrument:
        return {ProbedPlugin::Kind::Instrument, text};
    case kNotInstrument:
        return {ProbedPlugin::Kind::NotInstrument, {}};
    case kNoEntry:
        return {ProbedPlugin::Kind::NoEntry, {}};
    default:
        break;
    }
    return {ProbedPlugin::Kind::Failed, text};
}
} // namespace

std::vector<ProbedPlugin> probePlugins(const std::vector<std::string>& paths, int parallel,
                                       double timeoutSeconds)
{
    std::vector<ChildWork> work;
    for (const std::string& path : paths)
        work.push_back([&path] { return answerFor(path); });
    ChildSettings settings;
    settings.parallel = parallel;
    settings.timeoutSeconds = timeoutSeconds;
    settings.ownProcessGroup = true;
    settings.output = ChildOutputTo::Nowhere;
    const std::vector<ChildResult> results = runInChildren(work, "", settings);
    std::vector<ProbedPlugin> probed;
    for (std::size_t i = 0; i < paths.size(); ++i)
        probed.push_back(probedFrom(results[i], paths[i], timeoutSeconds));
    return probed;
}
