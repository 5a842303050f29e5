// Lv2Instrument: the instrument behind the LV2 plug-in interface. It turns LV2's calls and the
// MIDI events of its atom sequence into the instrument bridge's, as every format's wrapper does.
//
// Threading:
// - create and destroy on the host's instantiation thread;
// - connectPort, activate, deactivate and run on the processing thread (Ardour activates there),
//   and none of those four allocates, locks or calls the system;
// - an activate or deactivate that comes while run runs, from another thread or from inside it,
//   is ignored;
// - a run that comes during one of them applies nothing and writes nothing.
#pragma once

#include "base/CHeapObject.h"
#include "bridge/CallGuard.h"
#include "bridge/InstrumentBridge.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>

class Lv2Instrument : public CHeapObject
{
public:
    // The port indices of the plug-in's description.
    enum Port : std::uint32_t
    {
        kMidiIn = 0,
        kLeftOut = 1,
        kRightOut = 2,
    };

    // A new instance, switched off; null when the host offers no urid:map, for a sample rate the
    // bridge does not take, or when no memory is left. The sample rate (frames per second) is
    // passed on but does not change the pitch: the instrument is tuned for 44100 frames per
    // second whatever rate the host runs at.
    static Lv2Instrument* create(double sampleRate, const LV2_Feature* const* features);
    // Closes the instrument and frees the instance; null is ignored.
    static void destroy(Lv2Instrument* instance);

    Lv2Instrument(const Lv2Instrument&) = delete;
    Lv2Instrument& operator=(const Lv2Instrument&) = delete;

    // `data` is an LV2_Atom_Sequence for kMidiIn and a float buffer for the outputs; unknown
    // ports are ignored.
    void connectPort(std::uint32_t port, void* data);
    // Switches processing on, from the state of a new instance: LV2 wants every trace of earlier
    // runs gone after deactivate and activate.
    void activate();
    void deactivate();
    // Renders `sampleCount` frames into both outputs:
    // - every MIDI message reaches the instrument at its frame, in sequence order, as the bridge
    //   places it; other atoms are skipped;
    // - the sequence is read no further than its size: an event whose header or body would reach
    //   past it ends the walk;
    // - with an output unconnected (null) no frame is rendered, into either output, and the
    //   events are still applied.
    void run(std::uint32_t sampleCount);

private:
    explicit Lv2Instrument(LV2_URID midiEvent);
    ~Lv2Instrument() = default;

    void applyEvents(const LV2_Atom_Sequence& sequence);

    InstrumentBridge instrument;
    CallGuard guard;
    LV2_URID midiEvent;
    const LV2_Atom_Sequence* midiIn = nullptr;
    float* outputs[2] = {nullptr, nullptr};
};
