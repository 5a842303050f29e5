/*
 * Drives one plug-in through the single record its entry returned: open() comes before start(),
 * then processing, stop() and close(), after which the record is null and dispatch() or processing
 * must not be called.
 */
#include "host/PluginInstance.h"

#include "host/Host.h"
#include "host/HostError.h"

PluginInstance::PluginInstance(Host& host, VstPluginMainProc entry)
    : aeffect(host.instantiate(entry))
{
    if (aeffect == nullptr)
        throw HostError("the plug-in's entry returned no instance");
    // Throwing from the constructor means the destructor does not run, so no opcode is sent to a
    // record that fails this check.
    if (aeffect->magic != kEffectMagic)
        throw HostError("the plug-in's entry returned a record without the VST magic");
}

PluginInstance::~PluginInstance()
{
    close();
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    return aeffect->dispatcher(aeffect, opcode, index, value, ptr, opt);
}

void PluginInstance::open()
{
    if (opened)
        return;
    dispatch(effOpen);
    opened = true;
}

void PluginInstance::start(float sampleRate, VstInt32 blockSize)
{
    open();
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
}

void PluginInstance::stop()
{
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
}

VstIntPtr PluginInstance::processEvents(VstEvents* events)
{
    return dispatch(effProcessEvents, 0, 0, events);
}

void PluginInstance::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    aeffect->processReplacing(aeffect, inputs, outputs, sampleFrames);
}

void PluginInstance::close()
{
    // Null after close() or abandon(), so an explicit close() followed by the destructor sends
    // effClose only once.
    if (aeffect == nullptr)
        return;
    dispatch(effClose);
    aeffect = nullptr;
}
