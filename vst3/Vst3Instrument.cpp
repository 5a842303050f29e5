/*
 * Puts the instrument bridge behind VST3's component, audio processor and edit controller
 * interfaces, all in one reference-counted object. A host initializes it, sets up the rate and
 * block size, activates it and then calls process, which opens a block on the bridge, feeds it the
 * note events as MIDI and ends the block. Lifecycle and setup calls take the guard as a change,
 * processing calls as a block, and either gives kResultFalse when it does not get the guard. There
 * are no parameters, no view and no saved state, so the calls about them give fixed answers.
 */
#include "vst3/Vst3Instrument.h"

#include "abi/CopyString.h"
#include "bridge/NoteEvents.h"

#include <new>

using namespace vst3;

namespace
{
// Hosts give the rate at setupProcessing; until then the instrument runs at the rate its pitch is
// computed for.
constexpr float kFirstSampleRate = 44100.0f;
constexpr int32 kOutputChannels = 2;

bool isOutputBus(MediaType type, BusDirection dir, int32 index)
{
    return type == kAudio && dir == kOutput && index == 0;
}

bool isEventBus(MediaType type, BusDirection dir, int32 index)
{
    return type == kEvent && dir == kInput && index == 0;
}

// The type says which member of the event holds its data, so it is looked at before any other
// field. Types not named here become the all-zero message, which applyEvents still passes on.
MidiMessage midiOf(const Event& event)
{
    switch (event.type)
    {
    case Event::kNoteOnEvent:
        return noteOnMessage(event.noteOn.channel, event.noteOn.pitch, event.noteOn.velocity);
    case Event::kNoteOffEvent:
        return noteOffMessage(event.noteOff.channel, event.noteOff.pitch, event.noteOff.velocity);
    case Event::kPolyPressureEvent:
        return polyPressureMessage(event.polyPressure.channel, event.polyPressure.pitch,
                                   event.polyPressure.pressure);
    default:
        return {{0, 0, 0}, 0};
    }
}

// The main output's two channels, or false when the bus lacks them.
bool outputChannels(const ProcessData& data, float*& left, float*& right)
{
    // The caller must already know that data.outputs holds at least one bus; process checks this
    // through hasOutput.
    const AudioBusBuffers& bus = data.outputs[0];
    // A bus with more than two channels is accepted, and only its first two are used. The count is
    // checked before the pointers are read, since a mono bus has no second entry.
    if (bus.numChannels < kOutputChannels || bus.channelBuffers32 == nullptr)
        return false;
    left = bus.channelBuffers32[0];
    right = bus.channelBuffers32[1];
    return left != nullptr && right != nullptr;
}
} // namespace

Vst3Instrument* Vst3Instrument::create()
{
    // A failed allocation comes back as null, which the factory turns into kOutOfMemory, rather
    // than as an exception crossing the interface.
    auto* instance = new (std::nothrow) Vst3Instrument();
    if (instance == nullptr)
        return nullptr;
    instance->instrument.open(kFirstSampleRate);
    return instance;
}

Vst3Instrument::~Vst3Instrument()
{
    // Drops the handler's reference when the host lets the object go without a matching
    // terminate().
    keepHandler(nullptr);
}

tresult Vst3Instrument::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // Each interface is a separate base with its own address, so the cast must match the id asked
    // for. FUnknown and IPluginBase are reachable through several bases; both go through
    // IComponent, so that repeated queries give the same pointer.
    if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPluginBase::iid) ||
        sameUid(iid, IComponent::iid))
        *obj = static_cast<IComponent*>(this);
    else if (sameUid(iid, IAudioProcessor::iid))
        *obj = static_cast<IAudioProcessor*>(this);
    else if (sameUid(iid, IProcessContextRequirements::iid))
        *obj = static_cast<IProcessContextRequirements*>(this);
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

uint32 Vst3Instrument::addRef()
{
    return ++references;
}

uint32 Vst3Instrument::release()
{
    // Kept in a local because the member no longer exists once the object has deleted itself.
    const uint32 left = --references;
    if (left == 0)
        delete this;
    return left;
}

tresult Vst3Instrument::initialize(FUnknown*)
{
    const CallGuard::Scope change(guard, CallGuard::Holder::change);
    if (!change)
        return kResultFalse;
    // Counted rather than flagged, because component and controller are one object and a host may
    // initialize it through both.
    ++initializations;
    return kResultOk;
}

tresult Vst3Instrument::terminate()
{
    const CallGuard::Scope change(guard, CallGuard::Holder::change);
    if (!change || initializations == 0)
        return kResultFalse;
    // After two initialize() calls the first terminate() leaves 1 and keeps the handler; the
    // second reaches 0 and releases it. A further one is refused above, so the count never goes
    // below 0.
    if (--initializations == 0)
        keepHandler(nullptr);
    return kResultOk;
}

tresult Vst3Instrument::getControllerClassId(TUID)
{
    // Says there is no separate controller class; the host then asks this same object for
    // IEditController.
    return kResultFalse;
}

tresult Vst3Instrument::setIoMode(IoMode)
{
    return kResultOk;
}

int32 Vst3Instrument::getBusCount(MediaType type, BusDirection dir)
{
    // Each kind of bus exists at index 0 or not at all, so testing that index gives the count.
    return isOutputBus(type, dir, 0) || isEventBus(type, dir, 0) ? 1 : 0;
}

tresult Vst3Instrument::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
    if (isOutputBus(type, dir, index))
    {
        bus.channelCount = kOutputChannels;
        copyText(bus.name, "Output");
    }
    else if (isEventBus(type, dir, index))
    {
        bus.channelCount = kMidiChannels; // the channels a note event may name
        copyText(bus.name, "Notes");
    }
    else
        return kInvalidArgument;
    // Reached for the two known buses only; any other request has returned with the record
    // untouched.
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    return kResultOk;
}

tresult Vst3Instrument::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
    return kResultFalse;
}

tresult Vst3Instrument::activateBus(MediaType type, BusDirection dir, int32 index, TBool)
{
    // Checks that the bus exists but keeps no state: process goes by the buffers it is handed.
    return isOutputBus(type, dir, index) || isEventBus(type, dir, index) ? kResultOk
                                                                         : kInvalidArgument;
}

tresult Vst3Instrument::setActive(TBool state)
{
    const CallGuard::Scope change(guard, CallGuard::Holder::change);
    if (!change)
        return kResultFalse;
    const bool on = state != 0;
    // Repeating the current state succeeds without switching the instrument a second time.
    if (on == active)
        return kResultOk;
    if (on)
        instrument.switchOn();
    else
        instrument.switchOff();
    active = on;
    return kResultOk;
}

tresult Vst3Instrument::setState(IBStream* state)
{
    return state != nullptr ? kResultOk : kInvalidArgument;
}

tresult Vst3Instrument::getState(IBStream* state)
{
    // Succeeds without writing to the stream, as there is nothing to save; setState likewise reads
    // nothing.
    return state != nullptr ? kResultOk : kInvalidArgument;
}

tresult Vst3Instrument::setBusArrangements(SpeakerArrangement*, int32 numIns,
                                           SpeakerArrangement* outputs, int32 numOuts)
{
    // The one layout offered is no inputs and a single stereo output; anything else is turned down
    // and changes nothing.
    return numIns == 0 && numOuts == 1 && outputs != nullptr && outputs[0] == kStereo
               ? kResultTrue
               : kResultFalse;
}

tresult Vst3Instrument::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    // The call carries no media type, so audio is filled in; the event bus has no speaker
    // arrangement.
    if (!isOutputBus(kAudio, dir, index))
        return kInvalidArgument;
    arr = kStereo;
    return kResultOk;
}

tresult Vst3Instrument::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 Vst3Instrument::getLatencySamples()
{
    return 0;
}

tresult Vst3Instrument::setupProcessing(ProcessSetup& setup)
{
    const CallGuard::Scope change(guard, CallGuard::Holder::change);
    // Refused while active, so the rate and the block limit cannot change under a running
    // instrument.
    if (!change || active)
        return kResultFalse;
    // Everything is checked before anything is stored, so a refused setup leaves the earlier one
    // in force. The rate is tested as given, before it is narrowed to float.
    if (setup.symbolicSampleSize != kSample32 ||
        !InstrumentBridge::takesSampleRate(setup.sampleRate) ||
        !InstrumentBridge::takesBlockMaximum(setup.maxSamplesPerBlock))
        return kInvalidArgument;
    instrument.setSampleRate(static_cast<float>(setup.sampleRate));
    maxBlockFrames = setup.maxSamplesPerBlock;
    return kResultOk;
}

tresult Vst3Instrument::setProcessing(TBool state)
{
    const CallGuard::Scope block(guard, CallGuard::Holder::block);
    if (!block)
        return kResultFalse;
    // Nothing is switched here, as setActive does that; only starting while inactive is an error.
    return state != 0 && !active ? kNotInitialized : kResultOk;
}

tresult Vst3Instrument::process(ProcessData& data)
{
    const CallGuard::Scope block(guard, CallGuard::Holder::block);
    if (!block)
        return kResultFalse;
    if (!active || initializations == 0)
        return kNotInitialized;
    // With a maximum of 512, blocks of 0 to 512 frames pass and 513 is refused.
    if (data.symbolicSampleSize != kSample32 || data.numSamples < 0 ||
        data.numSamples > maxBlockFrames)
        return kInvalidArgument;
    float* left = nullptr;
    float* right = nullptr;
    // A bus of no channels is how a host that only flushes parameters says it wants no audio.
    const bool hasOutput =
        data.numOutputs > 0 && data.outputs != nullptr && data.outputs[0].numChannels > 0;
    // Missing channel pointers matter only when there are frames to write, so a block of 0 frames
    // may come without them.
    if (hasOutput && data.numSamples > 0 && !outputChannels(data, left, right))
        return kInvalidArgument;
    // When the length is 0, left and right are still null. The block is opened all the same, so
    // that its events reach the instrument even when no audio is wanted.
    instrument.beginBlock(left, right, hasOutput ? data.numSamples : 0);
    applyEvents(data.inputEvents);
    instrument.endBlock();
    if (hasOutput)
        data.outputs[0].silenceFlags = 0;
    return kResultOk;
}

void Vst3Instrument::applyEvents(IEventList* events)
{
    if (events == nullptr)
        return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i)
    {
        Event event;
        // An event that cannot be read, or that names another bus, is skipped without losing those
        // after it.
        if (events->getEvent(i, event) != kResultOk || event.busIndex != 0)
            continue;
        instrument.addMidi(event.sampleOffset, midiOf(event));
    }
}

uint32 Vst3Instrument::getTailSamples()
{
    return kNoTail;
}

uint32 Vst3Instrument::getProcessContextRequirements()
{
    return 0;
}

tresult Vst3Instrument::setComponentState(IBStream* state)
{
    return state != nullptr ? kResultOk : kInvalidArgument;
}

int32 Vst3Instrument::getParameterCount()
{
    return 0;
}

tresult Vst3Instrument::getParameterInfo(int32, ParameterInfo&)
{
    return kInvalidArgument;
}

tresult Vst3Instrument::getParamStringByValue(ParamID, ParamValue, String128)
{
    return kResultFalse;
}

tresult Vst3Instrument::getParamValueByString(ParamID, TChar*, ParamValue&)
{
    return kResultFalse;
}

ParamValue Vst3Instrument::normalizedParamToPlain(ParamID, ParamValue valueNormalized)
{
    // With no parameters there is no scale to convert, so values pass through unchanged in both
    // directions.
    return valueNormalized;
}

ParamValue Vst3Instrument::plainParamToNormalized(ParamID, ParamValue plainValue)
{
    return plainValue;
}

ParamValue Vst3Instrument::getParamNormalized(ParamID)
{
    return 0.0;
}

tresult Vst3Instrument::setParamNormalized(ParamID, ParamValue)
{
    return kResultFalse;
}

tresult Vst3Instrument::setComponentHandler(IComponentHandler* handler)
{
    keepHandler(handler);
    return kResultOk;
}

IPlugView* Vst3Instrument::createView(FIDString)
{
    return nullptr;
}

void Vst3Instrument::keepHandler(IComponentHandler* handler)
{
    // The new reference is taken before the old one is dropped: if the same handler is set again
    // and this object holds its last reference, releasing first would destroy it. Null just lets
    // the old one go.
    if (handler != nullptr)
        handler->addRef();
    if (componentHandler != nullptr)
        componentHandler->release();
    componentHandler = handler;
}
