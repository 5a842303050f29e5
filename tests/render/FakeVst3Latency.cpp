// A small VST3 instrument that declares a latency of 100 frames through getLatencySamples; its
// output stays silent. One object is the component, the audio processor and the controller, as
// in Quelbor's bundle; it lives as long as the module and counts no references.
#include "abi/CopyString.h"
#include "abi/Vst3Interface.h"

// Offers a host one silent stereo instrument through three exported C functions. GetPluginFactory
// hands out a static factory, which lists a single class and answers createInstance with its own
// LatePlugin member, so each instance a host makes is the same object. Calls that set state, buses
// or activity report success but keep nothing, so no call depends on an earlier one.
#define FAKE_VST3_EXPORT extern "C" __attribute__((visibility("default")))

using namespace vst3;

namespace
{
// Only reported: process does not delay anything by it.
constexpr uint32 kLatency = 100;
// getClassInfo gives out these bytes and createInstance compares against them, so both must use
// this one constant.
constexpr Uid kClassId = makeUid(0x51E1BB0B, 0x7AC34C55, 0x9C0F2B1D, 0x6A1E0D42);

class LatePlugin final : public IComponent, public IAudioProcessor, public IEditController
{
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        // The bases shared by several interfaces always resolve through IComponent, so a host
        // asking for FUnknown gets the same address each time. The casts matter: each interface
        // has its own subobject, and a bare this stored in a void* would point at the wrong one.
        if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPluginBase::iid) ||
            sameUid(iid, IComponent::iid))
            *obj = static_cast<IComponent*>(this);
        else if (sameUid(iid, IAudioProcessor::iid))
            *obj = static_cast<IAudioProcessor*>(this);
        else if (sameUid(iid, IEditController::iid))
            *obj = static_cast<IEditController*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    uint32 addRef() override { return 1; }
    // Never 0, and nothing is deleted: the object is a member of the static factory, not made with
    // new.
    uint32 release() override { return 1; }

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }

    // There is no separate controller class to name; the controller is reached through
    // queryInterface on the component.
    tresult getControllerClassId(TUID) override { return kResultFalse; }
    tresult setIoMode(IoMode) override { return kResultOk; }
    int32 getBusCount(MediaType type, BusDirection dir) override
    {
        // One audio output and one event input; any other pair, such as audio input, counts 0.
        return (type == kAudio && dir == kOutput) || (type == kEvent && dir == kInput) ? 1 : 0;
    }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override
    {
        // Leaves bus untouched when it refuses. Negative indexes are refused too.
        if (index != 0 || getBusCount(type, dir) == 0)
            return kInvalidArgument;
        bus = {};
        bus.mediaType = type;
        bus.direction = dir;
        // Two channels must agree with kStereo in getBusArrangement and with the loop in process.
        bus.channelCount = type == kAudio ? 2 : 1;
        copyText(bus.name, type == kAudio ? "Output" : "Events");
        bus.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kResultFalse; }
    tresult activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult setActive(TBool) override { return kResultOk; }
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }

    tresult setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32) override
    {
        return kResultTrue;
    }
    tresult getBusArrangement(BusDirection, int32, SpeakerArrangement& arrangement) override
    {
        arrangement = kStereo;
        return kResultOk;
    }
    tresult canProcessSampleSize(int32 size) override
    {
        // process writes only channelBuffers32, so 64-bit samples are refused.
        return size == kSample32 ? kResultTrue : kResultFalse;
    }
    uint32 getLatencySamples() override { return kLatency; }
    tresult setupProcessing(ProcessSetup&) override { return kResultOk; }
    tresult setProcessing(TBool) override { return kResultOk; }
    tresult process(ProcessData& data) override
    {
        // Needs output bus 0 with two 32-bit buffers of numSamples frames. With numSamples 0 the
        // inner loop never runs, so outputs is not read.
        for (int32 channel = 0; channel < 2; ++channel)
            for (int32 frame = 0; frame < data.numSamples; ++frame)
                data.outputs[0].channelBuffers32[channel][frame] = 0.0f;
        return kResultOk;
    }
    uint32 getTailSamples() override { return 0; }

    tresult setComponentState(IBStream*) override { return kResultOk; }
    int32 getParameterCount() override { return 0; }
    tresult getParameterInfo(int32, ParameterInfo&) override { return kInvalidArgument; }
    tresult getParamStringByValue(ParamID, ParamValue, String128) override
    {
        return kInvalidArgument;
    }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override
    {
        return kInvalidArgument;
    }
    ParamValue normalizedParamToPlain(ParamID, ParamValue value) override { return value; }
    ParamValue plainParamToNormalized(ParamID, ParamValue value) override { return value; }
    ParamValue getParamNormalized(ParamID) override { return 0.0; }
    tresult setParamNormalized(ParamID, ParamValue) override { return kInvalidArgument; }
    tresult setComponentHandler(IComponentHandler*) override { return kResultOk; }
    IPlugView* createView(FIDString) override { return nullptr; }
};

class Factory final : public IPluginFactory
{
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        // Factory has a single base, so this needs no cast to a chosen interface, unlike in
        // LatePlugin.
        const bool known = sameUid(iid, FUnknown::iid) || sameUid(iid, IPluginFactory::iid);
        *obj = known ? this : nullptr;
        return known ? kResultOk : kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        *info = {};
        copyText(info->vendor, "Quelbor tests");
        return kResultOk;
    }
    int32 countClasses() override { return 1; }
    tresult getClassInfo(int32 index, PClassInfo* info) override
    {
        if (index != 0)
            return kInvalidArgument;
        *info = {};
        // The class ID is 16 raw bytes, not text: a zero byte does not end it and no terminator
        // follows.
        for (int i = 0; i < 16; ++i)
            info->cid[i] = static_cast<char>(kClassId.bytes[i]);
        info->cardinality = kManyInstances;
        copyText(info->category, kVstAudioEffectClass);
        copyText(info->name, "Latency");
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        if (!sameUid(cid, kClassId))
        {
            *obj = nullptr;
            return kInvalidArgument;
        }
        // For an interface LatePlugin lacks, this sets obj to null and returns kNoInterface.
        return plugin.queryInterface(iid, obj);
    }

private:
    LatePlugin plugin;
};

// Built when the module loads, so pointers to it and its plugin hold until the module is unloaded.
Factory factory;
} // namespace

FAKE_VST3_EXPORT IPluginFactory* GetPluginFactory()
{
    return &factory;
}

FAKE_VST3_EXPORT bool ModuleEntry(void*)
{
    return true;
}

FAKE_VST3_EXPORT bool ModuleExit()
{
    return true;
}
