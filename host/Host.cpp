#include "host/Host.h"

#include <algorithm>

namespace
{
// A plug-in may call back from inside its entry, before the host has seen its AEffect; calls
// then belong to the host whose instantiate() is running on this thread.
thread_local Host* instantiatingHost = nullptr;

// Like real hosts, this one keeps its own pointer in the record's host-reserved field.
Host* hostOf(AEffect* effect)
{
    if (effect != nullptr && effect->resvd1 != 0)
        return reinterpret_cast<Host*>(effect->resvd1);
    return instantiatingHost;
}
} // namespace

AEffect* Host::instantiate(VstPluginMainProc entry)
{
    Host* const outer = instantiatingHost;
    instantiatingHost = this;
    AEffect* effect = entry(&Host::callback);
    instantiatingHost = outer;
    if (effect != nullptr)
        effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
    return effect;
}

int Host::countRequests(VstInt32 opcode) const
{
    return static_cast<int>(std::count_if(recorded.begin(), recorded.end(),
                                          [opcode](const HostRequest& r)
                                          { return r.opcode == opcode; }));
}

VstIntPtr Host::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                         float opt)
{
    Host* host = hostOf(effect);
    if (host == nullptr)
        return 0;
    const HostRequest request{opcode, index, value, opt};
    host->recorded.push_back(request);
    return host->answer(request);
}

VstIntPtr Host::answer(const HostRequest& request) const
{
    switch (request.opcode)
    {
    case audioMasterVersion:
        return version;
    case audioMasterCurrentId:
        return currentId;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(sampleRate);
    case audioMasterGetBlockSize:
        return blockSize;
    default:
        return 0;
    }
}
