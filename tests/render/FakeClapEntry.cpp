// CLAP libraries whose entry or factory is broken, one per definition, for the host side that
// must refuse them in one line instead of crashing:
// - FAKE_CLAP_NULL_INIT: the entry's init is null;
// - FAKE_CLAP_NULL_COUNT: the factory's get_plugin_count is null;
// - FAKE_CLAP_NULL_DESCRIPTOR: the factory counts one plug-in and gives a null descriptor for it;
// - FAKE_CLAP_HANGS_AT_INIT: the entry's init never returns.
#include "abi/ClapInterface.h"

#include <cstring>
#include <unistd.h>

namespace
{
[[maybe_unused]] std::uint32_t pluginCount(const clap_plugin_factory*)
{
    return 1;
}

const clap_plugin_descriptor* descriptor(const clap_plugin_factory*, std::uint32_t)
{
    return nullptr;
}

const clap_plugin* createPlugin(const clap_plugin_factory*, const clap_host*, const char*)
{
    return nullptr;
}

#if defined(FAKE_CLAP_NULL_COUNT)
const clap_plugin_factory kFactory = {nullptr, descriptor, createPlugin};
#else
const clap_plugin_factory kFactory = {pluginCount, descriptor, createPlugin};
#endif

[[maybe_unused]] bool init(const char*)
{
#if defined(FAKE_CLAP_HANGS_AT_INIT)
    for (;;)
        pause();
#endif
    return true;
}

void deinit() {}

const void* factory(const char* id)
{
    return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}
} // namespace

#if defined(FAKE_CLAP_NULL_INIT)
extern "C" __attribute__((visibility("default")))
const clap_plugin_entry clap_entry = {CLAP_VERSION, nullptr, deinit, factory};
#else
extern "C" __attribute__((visibility("default")))
const clap_plugin_entry clap_entry = {CLAP_VERSION, init, deinit, factory};
#endif
