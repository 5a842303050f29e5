/*
 * Wraps the system's loader in three local functions, one set for Windows and one for systems with
 * dlopen, so that PluginLibrary itself holds no platform code. The constructor loads the library
 * or throws, the look-ups pass the stored handle to symbolOf, and the destructor unloads it.
 */
#include "host/PluginLibrary.h"

#include "host/HostError.h"

#if defined(_WIN32)
#include <cstddef>
#include <string>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace
{
#if defined(_WIN32)
// Paths here are UTF-8; LoadLibraryA would read them in the system's code page, which cannot
// spell every letter.
void* loadLibrary(const std::string& path, std::string& reason)
{
    // With -1 the length counts the terminating zero, so "a.dll" gives 6; 0 means the conversion
    // failed.
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring widePath(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, widePath.data(), length);
    HMODULE module = LoadLibraryW(widePath.c_str());
    if (module == nullptr)
        reason = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* symbolOf(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void unloadLibrary(void* handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}
#else
void* loadLibrary(const std::string& path, std::string& reason)
{
    // RTLD_NOW makes an unresolved symbol fail here rather than in a later call; RTLD_LOCAL keeps
    // this library's names from resolving those of libraries loaded after it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        reason = dlerror();
    return handle;
}

void* symbolOf(void* handle, const char* name)
{
    return dlsym(handle, name);
}

void unloadLibrary(void* handle)
{
    dlclose(handle);
}
#endif
} // namespace

PluginLibrary::PluginLibrary(const std::string& path) : libraryPath(path)
{
    std::string reason;
    handle = loadLibrary(path, reason);
    // After a throw here the destructor does not run, so unloadLibrary is not given the null
    // handle.
    if (handle == nullptr)
        throw HostError(path + ": cannot load the library: " + reason);
}

PluginLibrary::~PluginLibrary()
{
    unloadLibrary(handle);
}

VstPluginMainProc PluginLibrary::findEntry(const char* name) const
{
    return reinterpret_cast<VstPluginMainProc>(findSymbol(name));
}

void* PluginLibrary::findSymbol(const char* name) const
{
    return symbolOf(handle, name);
}

VstPluginMainProc PluginLibrary::entry() const
{
    if (VstPluginMainProc entry = findEntry("VSTPluginMain"))
        return entry;
    if (VstPluginMainProc entry = findEntry("main"))
        return entry;
    throw HostError(libraryPath +
                    ": not a VST 2.4 plug-in (exports neither VSTPluginMain nor main)");
}
