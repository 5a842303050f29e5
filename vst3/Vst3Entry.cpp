// The module's entries: GetPluginFactory, which every VST3 host calls, and the calls hosts make
// around loading and unloading it (ModuleEntry and ModuleExit on Linux, InitDll and ExitDll on
// Windows). The module keeps no state beyond its factory, so entering and leaving only count,
// each exit undoing one entry.
#include "vst3/Vst3Factory.h"

#include <atomic>

#if defined(_WIN32)
#define VST3_EXPORT __declspec(dllexport)
#else
#define VST3_EXPORT __attribute__((visibility("default")))
#endif

namespace
{
std::atomic<int> entries{0};

bool enterModule()
{
    ++entries;
    return true;
}

// False for an exit without an entry to undo.
bool leaveModule()
{
    int now = entries.load();
    while (now > 0 && !entries.compare_exchange_weak(now, now - 1))
    {
    }
    return now > 0;
}
} // namespace

extern "C"
{
    // One reference for each call, owned by the caller.
    VST3_EXPORT vst3::IPluginFactory* GetPluginFactory()
    {
        Vst3Factory& factory = Vst3Factory::instance();
        factory.addRef();
        return &factory;
    }

#if defined(_WIN32)
    VST3_EXPORT bool InitDll()
    {
        return enterModule();
    }

    VST3_EXPORT bool ExitDll()
    {
        return leaveModule();
    }
#else
    // The handle is the loader's for this module; nothing here needs it.
    VST3_EXPORT bool ModuleEntry(void*)
    {
        return enterModule();
    }

    VST3_EXPORT bool ModuleExit()
    {
        return leaveModule();
    }
#endif
}
