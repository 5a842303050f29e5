// The library's entry: VSTPluginMain, which hosts look up first, and the same function under
// the older name they fall back on: `main`, or `main_macho` on macOS. A DLL names the second
// in its module definition (vst/exports.def), which gives both names one address.
#include "vst/PluginEntry.h"

#if defined(_WIN32)
#define VST_EXPORT __declspec(dllexport)
#else
#define VST_EXPORT __attribute__((visibility("default")))
#endif

// An assembler label is the name as the object file spells it: Mach-O puts an underscore before
// every C name, ELF puts none.
#if defined(__APPLE__)
#define VST_LEGACY_ENTRY_SYMBOL "_main_macho"
#else
#define VST_LEGACY_ENTRY_SYMBOL "main"
#endif

extern "C"
{
    VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
    {
        return pluginEntry(audioMaster);
    }

#if !defined(_WIN32)
    // C++ reserves the name `main` for a program's entry, so the second export name is given
    // as an assembler label on a function of another name.
    VST_EXPORT AEffect*
    vstPluginMainAlias(audioMasterCallback audioMaster) __asm__(VST_LEGACY_ENTRY_SYMBOL);
    AEffect* vstPluginMainAlias(audioMasterCallback audioMaster)
    {
        return VSTPluginMain(audioMaster);
    }
#endif
}
