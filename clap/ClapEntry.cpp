// The library's entry: clap_entry, the one symbol CLAP hosts look up, its plug-in factory with
// the one descriptor, and the plug-in record's functions, each handing the call to the instance.
#include "clap/ClapInstrument.h"
#include "clap/ClapPorts.h"

#include <cstring>

#if defined(_WIN32)
#define CLAP_EXPORT __declspec(dllexport)
#else
#define CLAP_EXPORT __attribute__((visibility("default")))
#endif

namespace
{
const char* const kFeatures[] = {
    CLAP_PLUGIN_FEATURE_INSTRUMENT,
    CLAP_PLUGIN_FEATURE_SYNTHESIZER,
    CLAP_PLUGIN_FEATURE_STEREO,
    nullptr,
};

// Empty strings rather than null ones for what the plug-in does not say: some hosts read every
// field without a check.
const clap_plugin_descriptor kDescriptor = {
    CLAP_VERSION,
    QUELBOR_CLAP_ID,
    "Quelbor",
    "", // vendor
    "", // url
    "", // manual_url
    "", // support_url
    QUELBOR_VERSION,
    "An eight-voice sine instrument, tuned for 44100 frames per second whatever rate the host "
    "runs at: run at 44.1 kHz for concert pitch.",
    kFeatures,
};

ClapInstrument* instanceOf(const clap_plugin* plugin)
{
    return ClapInstrument::of(plugin);
}

// Nothing of the host is needed, so there is nothing to ask it for.
bool initPlugin(const clap_plugin*)
{
    return true;
}

void destroyPlugin(const clap_plugin* plugin)
{
    ClapInstrument::destroy(instanceOf(plugin));
}

bool activate(const clap_plugin* plugin, double sampleRate, std::uint32_t, std::uint32_t maxFrames)
{
    return instanceOf(plugin)->activate(sampleRate, maxFrames);
}

void deactivate(const clap_plugin* plugin)
{
    instanceOf(plugin)->deactivate();
}

bool startProcessing(const clap_plugin* plugin)
{
    return instanceOf(plugin)->startProcessing();
}

void stopProcessing(const clap_plugin*) {}

void reset(const clap_plugin* plugin)
{
    instanceOf(plugin)->reset();
}

std::int32_t process(const clap_plugin* plugin, const clap_process* block)
{
    return instanceOf(plugin)->process(block);
}

const void* pluginExtension(const clap_plugin*, const char* id)
{
    return clapExtension(id);
}

void onMainThread(const clap_plugin*) {}

const clap_plugin kPluginFunctions = {
    &kDescriptor,    nullptr,        initPlugin, destroyPlugin, activate,        deactivate,
    startProcessing, stopProcessing, reset,      process,       pluginExtension, onMainThread,
};

std::uint32_t pluginCount(const clap_plugin_factory*)
{
    return 1;
}

const clap_plugin_descriptor* pluginDescriptor(const clap_plugin_factory*, std::uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}

// No host function is called here: CLAP allows that from the plug-in's init on only.
const clap_plugin* createPlugin(const clap_plugin_factory*, const clap_host* host,
                                const char* pluginId)
{
    if (host == nullptr || !clapVersionIsCompatible(host->clap_version) || pluginId == nullptr ||
        std::strcmp(pluginId, kDescriptor.id) != 0)
        return nullptr;
    const ClapInstrument* instance = ClapInstrument::create(kPluginFunctions);
    return instance != nullptr ? instance->record() : nullptr;
}

const clap_plugin_factory kFactory = {pluginCount, pluginDescriptor, createPlugin};

// The library holds no state of its own, so initialising it any number of times, from any path,
// succeeds, and so does undoing it.
bool initLibrary(const char*)
{
    return true;
}

void deinitLibrary() {}

const void* factory(const char* factoryId)
{
    return factoryId != nullptr && std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory
                                                                                       : nullptr;
}
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry = {
    CLAP_VERSION,
    initLibrary,
    deinitLibrary,
    factory,
};
