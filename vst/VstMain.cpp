// The library's entry: VSTPluginMain, which hosts look up first, and the same function under
// the older name they fall back on: `main`, or `main_macho` on macOS.
#include "vst/AudioEffect.h"

#if defined(_WIN32)
#define VST_EXPORT __declspec(dllexport)
#else
#define VST_EXPORT __attribute__((visibility("default")))
#endif

// An assembler label is the name as the object file spells it: Mach-O puts an underscore before
// every C name, ELF and 64-bit Windows put none.
#if defined(__APPLE__)
#define VST_LEGACY_ENTRY_SYMBOL "_main_macho"
#else
#define VST_LEGACY_ENTRY_SYMBOL "main"
#endif

extern "C"
{
    VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
    {
        if (audioMaster == nullptr)
            return nullptr;
        // A host that answers 0 is too old to speak VST 2.4, or not a host at all.
        if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        AudioEffect* effect = createEffectInstance(audioMaster);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    }

    // C++ reserves the name `main` for a program's entry, so the second export name is given
    // as an assembler label on a function of another name.
    VST_EXPORT AEffect*
    vstPluginMainAlias(audioMasterCallback audioMaster) __asm__(VST_LEGACY_ENTRY_SYMBOL);
    AEffect* vstPluginMainAlias(audioMasterCallback audioMaster)
    {
        return VSTPluginMain(audioMaster);
    }
}
