// The host side of the VST 2.4 conversation: the callback a plug-in calls, what it answers,
// and a record of every request the plug-in made.
#pragma once

#include "abi/VstInterface.h"

#include <vector>

struct HostRequest
{
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

// One Host serves the instances it made, from one thread at a time.
class Host
{
public:
    // What the host says about itself; a test may change these before an instance is made.
    VstIntPtr version = kVstVersion;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 512;
    VstIntPtr currentId = 0;

    Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Calls a plug-in's entry with this host's callback and ties the instance to this host.
    // Returns what the entry returned, null included.
    AEffect* instantiate(VstPluginMainProc entry);

    const std::vector<HostRequest>& requests() const { return recorded; }
    int countRequests(VstInt32 opcode) const;

    // The callback handed to plug-ins. It answers audioMasterVersion, audioMasterCurrentId,
    // audioMasterGetSampleRate and audioMasterGetBlockSize, and 0 to everything else.
    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                              void* ptr, float opt);

private:
    VstIntPtr answer(const HostRequest& request) const;

    std::vector<HostRequest> recorded;
};
