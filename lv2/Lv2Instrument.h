// Lv2Instrument: the instrument behind the LV2 plug-in interface. It makes the same plug-in object
// the VST 2.4 module makes, through createEffectInstance and a host callback of its own, and
// drives it only through its AEffect record, as a VST 2.4 host would: so there is one instrument,
// whichever format loads it.
//
// Threading: create and destroy on the host's instantiation thread; activate and deactivate there
// too; connectPort and run on the processing thread. run allocates nothing, locks nothing and
// calls the system for nothing: its event storage is fixed and inside the object.
#pragma once

#include "midi/CMidiMsg.h"
#include "vst/VstInterface.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>

class Lv2Instrument
{
public:
    // The port indices of the plug-in's description.
    enum Port : std::uint32_t
    {
        kMidiIn = 0,
        kLeftOut = 1,
        kRightOut = 2,
    };

    // The most MIDI events the instrument takes in one processing call.
    static constexpr int kEventsPerPart = CMidiMsg::kQueueCapacity;

    // A new instance, switched off; null when the host offers no urid:map or no memory is left.
    // The sample rate (frames per second) is passed on but does not change the pitch: the
    // instrument is tuned for 44100 frames per second whatever rate the host runs at.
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
    // Renders `sampleCount` frames into both outputs. Every MIDI message of three bytes or fewer
    // reaches the instrument at its frame, in sequence order; other atoms and system-exclusive
    // messages are skipped. An event before the previous one is taken at the previous one's frame,
    // and one past the end at the end.
    void run(std::uint32_t sampleCount);

private:
    // A VstEvents list of up to kEventsPerPart MIDI events, in storage of its own: the pointers
    // follow the header, as the list's layout has them.
    struct EventPart
    {
        VstEvents list;
        VstEvent* morePointers[kEventsPerPart - 2];
        VstMidiEvent records[kEventsPerPart];
    };

    Lv2Instrument(AEffect* effect, LV2_URID midiEvent, float sampleRate);
    ~Lv2Instrument();

    static AEffect* openInstrument(float sampleRate);
    static void closeInstrument(AEffect* effect);

    void queue(std::int64_t offset, const std::uint8_t* bytes, std::uint32_t size);
    // Hands the queued events to the instrument and renders frames [partStart, end).
    void renderPartUntil(std::int64_t end);

    AEffect* effect;
    LV2_URID midiEvent;
    float sampleRate;
    bool switchedOnBefore = false;
    const LV2_Atom_Sequence* midiIn = nullptr;
    float* outputs[2] = {nullptr, nullptr};
    std::int64_t partStart = 0;
    EventPart part;
};
