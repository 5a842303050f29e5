// A VST 2.4 plug-in library loaded into this process, and its entry.
#pragma once

#include "abi/VstInterface.h"

#include <string>

class PluginLibrary
{
public:
    // Loads the library now, resolving every symbol (as hosts do); throws HostError naming the
    // path and the loader's reason when it cannot.
    explicit PluginLibrary(const std::string& path);
    // Unloads the library: every instance made from it must be closed or abandoned first.
    ~PluginLibrary();

    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // The entry hosts call: VSTPluginMain, else the older name `main`; throws HostError when the
    // library exports neither.
    VstPluginMainProc entry() const;
    // An entry by name, or null.
    VstPluginMainProc findEntry(const char* name) const;
    // Any symbol by name, or null.
    void* findSymbol(const char* name) const;
    // The loader's handle of the library, which some formats' entries are given.
    void* nativeHandle() const { return handle; }

    const std::string& path() const { return libraryPath; }

private:
    std::string libraryPath;
    void* handle;
};
