// One plug-in instance, driven only through its AEffect record, as a host drives it.
#pragma once

#include "abi/VstInterface.h"

class Host;

class PluginInstance
{
public:
    // Creates the instance through `entry`; throws HostError when the entry returns null or a
    // record without the VST magic.
    PluginInstance(Host& host, VstPluginMainProc entry);
    // Closes the instance unless close() or abandon() came first.
    ~PluginInstance();

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AEffect* effect() const { return aeffect; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);

    // effOpen, once: what the plug-in declares afterwards (its channels) is what it processes
    // with, and may differ from what its entry returned.
    void open();
    // The order hosts use before processing: effOpen (unless open() came first),
    // effSetSampleRate, effSetBlockSize, effMainsChanged 1, effStartProcess.
    void start(float sampleRate, VstInt32 blockSize);
    // effStopProcess, then effMainsChanged 0.
    void stop();

    // effProcessEvents with `events`, which may be null.
    VstIntPtr processEvents(VstEvents* events);
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames);

    // effClose; the record is gone afterwards.
    void close();
    // Forgets the instance without closing it, like a host that unloads without effClose.
    void abandon() { aeffect = nullptr; }

private:
    AEffect* aeffect;
    bool opened = false;
};
