// A VST3 instrument whose sound its state sets: a component state of four bytes, the level as a
// float in the machine's byte order, scales every sample (1 until a state is set); a state of
// any other length is refused. One object is its component, audio processor and controller. It
// plays the keys of FakeKeys.h, times the level, on both channels of one stereo output. Built
// with FAKE_LATENCY_VST3, it declares a latency of 100 frames while it is active (setActive),
// as a plug-in that works it out then does, and none before; with none, it declares none. Built
// with FAKE_VST3_ENDLESS_FACTORY, its factory declares 2^31 - 1 classes and gives none.
#include "FakeKeys.h"
#include "abi/Vst3Interface.h"

#include <atomic>
#include <cstring>

namespace
{
using namespace vst3;

// getClassInfo hands out these bytes and createInstance accepts no others, so both have to read
// the same constant.
constexpr Uid kClassId = makeUid(0xFA4E57A7, 0xE0000000, 0x51A7E000, 0x00000001);

// The host reaches the three interfaces through queryInterface on one object with one reference
// count. setState sets level, the events in process press and release keys, and render multiplies
// the two into samples. Nothing here clears keys: notes go on over setActive, setProcessing and
// setState until their note-off comes.
class Instrument final : public IComponent, public IAudioProcessor, public IEditController
{
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        // Each base has its own address inside the object, and a void pointer keeps no type, so
        // the cast has to pick the base that was asked for. FUnknown and IPluginBase are both
        // answered through IComponent, which gives them one fixed address.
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
        addRef();
        return kResultOk;
    }
    uint32 addRef() override { return ++references; }
    uint32 release() override
    {
        // The count is kept in a local because references is gone after the delete. The decrement
        // is atomic, so just one caller sees 0.
        const uint32 left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }

    // No separate controller class exists; the controller is this same object, found by asking it
    // for IEditController.
    tresult getControllerClassId(TUID) override { return kResultFalse; }
    tresult setIoMode(IoMode) override { return kResultOk; }
    int32 getBusCount(MediaType type, BusDirection dir) override
    {
        // Only audio out and events in have a bus, one each; getBusInfo relies on this to refuse
        // the other pairs.
        return (type == kAudio && dir == kOutput) || (type == kEvent && dir == kInput) ? 1 : 0;
    }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override
    {
        if (index != 0 || getBusCount(type, dir) == 0)
            return kInvalidArgument;
        bus = {};
        bus.mediaType = type;
        bus.direction = dir;
        // Two audio channels for stereo, 16 channels for the event bus.
        bus.channelCount = type == kAudio ? 2 : 16;
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kResultFalse; }
    tresult activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult setActive(TBool state) override
    {
        active = state != 0;
        return kResultOk;
    }
    tresult setState(IBStream* state) override
    {
        // The one byte of room beyond a float is what reveals a state that is too long: a stream
        // of 8 bytes gives a count of 5, not 4. The level is copied only after the checks, so a
        // refused state leaves the old one in force.
        unsigned char bytes[sizeof(float) + 1];
        int32 count = 0;
        if (state == nullptr || state->read(bytes, sizeof bytes, &count) != kResultOk ||
            count != sizeof(float))
            return kResultFalse;
        std::memcpy(&level, bytes, sizeof(float));
        return kResultOk;
    }
    tresult getState(IBStream* state) override
    {
        int32 written = 0;
        return state->write(&level, sizeof level, &written);
    }

    tresult setBusArrangements(SpeakerArrangement*, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override
    {
        // The counts are tested first, so outputs is not read unless there is exactly one.
        return numIns == 0 && numOuts == 1 && outputs[0] == kStereo ? kResultTrue : kResultFalse;
    }
    tresult getBusArrangement(BusDirection, int32, SpeakerArrangement& arrangement) override
    {
        arrangement = kStereo;
        return kResultOk;
    }
    tresult canProcessSampleSize(int32 size) override
    {
        // process writes to channelBuffers32 only, so 64-bit samples are refused.
        return size == kSample32 ? kResultTrue : kResultFalse;
    }
#if defined(FAKE_LATENCY_VST3)
    uint32 getLatencySamples() override
    {
        return active ? 100 : 0;
    }
#else
    uint32 getLatencySamples() override
    {
        return 0;
    }
#endif
    // The sample rate is ignored: at 88200 frames a second key 69 would sound at 880 Hz instead of
    // 440.
    tresult setupProcessing(ProcessSetup&) override
    {
        return kResultOk;
    }
    tresult setProcessing(TBool) override
    {
        return kResultOk;
    }
    // The block is rendered in pieces between events, so that each key changes at its exact frame.
    // With 512 frames and a note-on at 100, frames 0 to 99 are rendered first, then the key is
    // pressed, then 100 to 511 follow with it sounding.
    tresult process(ProcessData& data) override
    {
        float* left = data.outputs[0].channelBuffers32[0];
        float* right = data.outputs[0].channelBuffers32[1];
        int32 done = 0;
        const int32 events = data.inputEvents != nullptr ? data.inputEvents->getEventCount() : 0;
        for (int32 index = 0; index < events; ++index)
        {
            Event event{};
            if (data.inputEvents->getEvent(index, event) != kResultOk)
                continue;
            const bool on = event.type == Event::kNoteOnEvent;
            if (!on && event.type != Event::kNoteOffEvent)
                continue;
            // An offset past the block is cut to its end: 600 in a block of 512 renders all 512
            // frames, and the key changes from the next block's first frame.
            const int32 at =
                event.sampleOffset < data.numSamples ? event.sampleOffset : data.numSamples;
            render(left, right, done, at);
            done = at;
            const int16 pitch = on ? event.noteOn.pitch : event.noteOff.pitch;
            // press masks the key to seven bits, so without this test a pitch of 128 would strike
            // key 0.
            if (pitch >= 0 && pitch < fake::Keys::kCount)
                keys.press(pitch, on);
        }
        render(left, right, done, data.numSamples);
        return kResultOk;
    }
    uint32 getTailSamples() override
    {
        // A released key adds nothing from its note-off on, so no sound is left to ring out.
        return kNoTail;
    }

    // The level has already arrived through setState on this same object, so the controller side
    // has nothing to read.
    tresult setComponentState(IBStream*) override
    {
        return kResultOk;
    }
    int32 getParameterCount() override
    {
        return 0;
    }
    tresult getParameterInfo(int32, ParameterInfo&) override
    {
        return kInvalidArgument;
    }
    tresult getParamStringByValue(ParamID, ParamValue, String128) override
    {
        return kInvalidArgument;
    }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override
    {
        return kInvalidArgument;
    }
    ParamValue normalizedParamToPlain(ParamID, ParamValue value) override
    {
        return value;
    }
    ParamValue plainParamToNormalized(ParamID, ParamValue value) override
    {
        return value;
    }
    ParamValue getParamNormalized(ParamID) override
    {
        return 0.0;
    }
    tresult setParamNormalized(ParamID, ParamValue) override
    {
        return kInvalidArgument;
    }
    tresult setComponentHandler(IComponentHandler*) override
    {
        return kResultOk;
    }
    IPlugView* createView(FIDString) override
    {
        return nullptr;
    }

private:
    // keys.next() moves every sounding key on by one frame, so it is called once per frame and
    // both channels share the result. At level 0.5 a single new key starts at 0.5 / 16 = 0.03125.
    // An empty range leaves the keys where they are.
    void render(float* left, float* right, int32 from, int32 to)
    {
        for (int32 frame = from; frame < to; ++frame)
            left[frame] = right[frame] = static_cast<float>(level * keys.next());
    }

    // Starts at 1 for whoever creates the object; createInstance gives that reference back.
    std::atomic<uint32> references{1};
    bool active = false;
    float level = 1.0f;
    fake::Keys keys;
};

// The one factory is a static object that lives as long as the library, so its reference counts
// are constants and nothing deletes it.
class Factory final : public IPluginFactory
{
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (!sameUid(iid, FUnknown::iid) && !sameUid(iid, IPluginFactory::iid))
        {
            *obj = nullptr;
            return kNoInterface;
        }
        *obj = this;
        return kResultOk;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        *info = {};
        std::strcpy(info->vendor, "Quelbor tests");
        return kResultOk;
    }
#if defined(FAKE_VST3_ENDLESS_FACTORY)
    int32 countClasses() override
    {
        return 0x7FFFFFFF;
    }
#else
    int32 countClasses() override
    {
        return 1;
    }
#endif
    tresult getClassInfo(int32 index, PClassInfo* info) override
    {
#if defined(FAKE_VST3_ENDLESS_FACTORY)
        // Makes the test below refuse every index, 0 included.
        index = -1;
#endif
        if (index != 0)
            return kInvalidArgument;
        *info = {};
        std::memcpy(info->cid, kClassId.bytes, sizeof info->cid);
        info->cardinality = kManyInstances;
        std::strcpy(info->category, kVstAudioEffectClass);
        std::strcpy(info->name, "Fake state instrument");
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        *obj = nullptr;
        if (!sameUid(cid, kClassId))
            return kInvalidArgument;
        auto* made = new Instrument;
        const tresult result = made->queryInterface(iid, obj);
        // On success the object holds two references here and this leaves the caller's one; when
        // the interface is unknown it drops the only one, which deletes the object, and obj stays
        // null.
        made->release();
        return result;
    }
};

Factory factory;
} // namespace

extern "C"
{
    __attribute__((visibility("default"))) IPluginFactory* GetPluginFactory()
    {
        return &factory;
    }
    __attribute__((visibility("default"))) bool ModuleEntry(void*)
    {
        return true;
    }
    __attribute__((visibility("default"))) bool ModuleExit()
    {
        return true;
    }
}
