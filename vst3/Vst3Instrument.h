// Vst3Instrument: the instrument behind the VST3 interfaces, as one object that is at once the
// component, its audio processor and its edit controller. Hosts find the controller by asking the
// component for it, so no second class, no connection between two parts and no state to keep in
// step between them is needed: the instrument has no parameters and no editor.
//
// It turns the host's calls and the note events of each process call into the instrument
// bridge's, as every format's wrapper does.
//
// Reference counting: made with one reference, which createInstance hands to the host; freed when
// the last is released, by a delete of this very class, which is final since the interfaces have
// no virtual destructor. initialize and terminate may come once for the component and once again
// for the controller, on this same object: they are counted, and only the last terminate lets go
// of what the host gave.
//
// Threading:
// - made, initialized, set up, (de)activated and freed on the host's main thread;
// - process, setProcessing and the reference counts may come from its processing thread;
// - process and setProcessing allocate nothing, lock nothing and make no system call;
// - a call that changes the state (initialize, terminate, setupProcessing, setActive) while a
//   process call runs, from another thread or from inside it, is refused with kResultFalse;
// - a process or setProcessing that comes during such a call gets kResultFalse with nothing
//   applied or written.
#pragma once

#include "base/CHeapObject.h"

#include "abi/Vst3Interface.h"
#include "bridge/CallGuard.h"
#include "bridge/InstrumentBridge.h"

#include <atomic>
#include <limits>

class Vst3Instrument final : public CHeapObject,
                             public vst3::IComponent,
                             public vst3::IAudioProcessor,
                             public vst3::IProcessContextRequirements,
                             public vst3::IEditController
{
public:
    // A new instance, inactive, holding one reference; null when no memory is left.
    static Vst3Instrument* create();

    Vst3Instrument(const Vst3Instrument&) = delete;
    Vst3Instrument& operator=(const Vst3Instrument&) = delete;

    // FUnknown: FUnknown, IPluginBase and every interface above; nothing else.
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override;
    vst3::uint32 release() override;

    // IPluginBase, for the component and the controller alike. The context is not kept: nothing
    // is asked of the host.
    vst3::tresult initialize(vst3::FUnknown* context) override;
    // kResultFalse when there was no initialize to undo. After the last one, process answers
    // kNotInitialized until the next initialize.
    vst3::tresult terminate() override;

    // IComponent. One stereo audio output and one event input, both main buses; no audio input.
    vst3::tresult getControllerClassId(vst3::TUID classId) override; // kResultFalse: this object
    vst3::tresult setIoMode(vst3::IoMode mode) override;
    vst3::int32 getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
    vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                             vst3::BusInfo& bus) override;
    vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
    // kResultOk for the two buses, kInvalidArgument for any other. Nothing changes with it: the
    // output is rendered into whatever buffers process is given.
    vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                              vst3::TBool state) override;
    // On: the instrument switched on, from the state of a new instance if it was on before, as
    // a host that reconfigures between deactivating and activating again expects; off: switched
    // off. kResultOk when already in the state asked.
    vst3::tresult setActive(vst3::TBool state) override;
    // The component's state, as the controller's (setState, getState and setComponentState
    // below): nothing is kept, so the stream is neither read nor written; kResultOk for a
    // stream, kInvalidArgument for null.
    vst3::tresult setState(vst3::IBStream* state) override;
    vst3::tresult getState(vst3::IBStream* state) override;

    // IAudioProcessor. Only no input and one stereo output is taken (kResultTrue); any other
    // arrangement gets kResultFalse and the buses stay as they are.
    vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                     vst3::SpeakerArrangement* outputs,
                                     vst3::int32 numOuts) override;
    vst3::tresult getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                    vst3::SpeakerArrangement& arr) override;
    // kResultTrue for 32-bit samples only.
    vst3::tresult canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
    vst3::uint32 getLatencySamples() override; // 0
    // Only while inactive (kResultFalse otherwise), for 32-bit samples at a rate the bridge
    // takes and blocks of at least one frame (kInvalidArgument otherwise). The rate is passed on;
    // the pitch is still computed for 44100 frames per second. The block maximum is kept: process
    // refuses longer blocks from then on (until then, no block is too long).
    vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
    // Accepted and nothing more: process runs while active whether or not the host said it
    // processes, since hosts differ there. kNotInitialized when switched on while inactive.
    vst3::tresult setProcessing(vst3::TBool state) override;
    // Renders numSamples frames into the main output's two channels:
    // - each event applied at its sampleOffset, in list order, placed as the bridge places them;
    // - note-on and note-off become the MIDI note-on and note-off of their channel and pitch
    //   (bridge/NoteEvents.h rounds the velocity; a note-on of velocity 0 is a note-off);
    // - poly pressure becomes its MIDI message;
    // - other events, and events of another bus, are skipped;
    // - a null event list is an empty one;
    // - with no output bus (or one of no channels), or 0 frames, the events are applied and
    //   nothing is rendered.
    // Results:
    // - kNotInitialized while inactive or terminated;
    // - kInvalidArgument, with nothing applied or written, for 64-bit samples, a negative frame
    //   count, more frames than setupProcessing allowed, or an output bus of one channel or
    //   without its channel buffers.
    vst3::tresult process(vst3::ProcessData& data) override;
    vst3::uint32 getTailSamples() override; // 0: the output stops with the last note-off

    // IProcessContextRequirements: none, the instrument follows no transport.
    vst3::uint32 getProcessContextRequirements() override;

    // IEditController: no parameters and no editor.
    vst3::tresult setComponentState(vst3::IBStream* state) override;
    vst3::int32 getParameterCount() override;
    vst3::tresult getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override;
    vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                        vst3::String128 string) override;
    vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                        vst3::ParamValue& valueNormalized) override;
    vst3::ParamValue normalizedParamToPlain(vst3::ParamID id,
                                            vst3::ParamValue valueNormalized) override;
    vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
    vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
    vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    // Kept, with a reference, until replaced, set to null or the last terminate; never called.
    vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* createView(vst3::FIDString name) override; // null

private:
    Vst3Instrument() = default;
    ~Vst3Instrument();

    void keepHandler(vst3::IComponentHandler* handler);
    void applyEvents(vst3::IEventList* events);

    std::atomic<vst3::uint32> references{1};
    InstrumentBridge instrument;
    vst3::IComponentHandler* componentHandler = nullptr;
    CallGuard guard;
    // Read and written only by the holder of the guard.
    int initializations = 0;
    bool active = false;
    // Until setupProcessing announces one, a block of any length is rendered.
    vst3::int32 maxBlockFrames = std::numeric_limits<vst3::int32>::max();
};
