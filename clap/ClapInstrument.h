// ClapInstrument: the instrument behind the CLAP plug-in interface. It turns CLAP's calls and the
// note and MIDI events of its input list into the instrument bridge's, as every format's wrapper
// does; its clap_plugin record is what the host holds.
//
// Threading:
// - create, destroy, activate and deactivate on the host's main thread;
// - startProcessing, stopProcessing, reset and process on its audio thread, and none of those
//   four allocates, locks, throws or calls the system.
//
// A host that calls out of order gets an answer, never a crash:
// - process before activate is an error;
// - a second activate is refused;
// - reset while deactivated does nothing;
// - a block whose output is not one port of two 32-bit channels, or longer than activate
//   allowed, is an error with nothing written;
// - a state call (activate, deactivate, reset) that comes while a block is processed, from
//   another thread or from inside the block, is refused (activate returns false) or ignored;
// - a block that comes during a state call is an error with nothing written.
#pragma once

#include "abi/ClapInterface.h"
#include "base/CHeapObject.h"
#include "bridge/CallGuard.h"
#include "bridge/InstrumentBridge.h"

#include <cstdint>

class ClapInstrument : public CHeapObject
{
public:
    // A new instance, deactivated, whose record calls `functions` with plugin_data pointing to
    // it; null when no memory is left.
    static ClapInstrument* create(const clap_plugin& functions);
    // Deactivates the instance if the host did not, closes the instrument and frees it.
    static void destroy(ClapInstrument* instance);
    static ClapInstrument* of(const clap_plugin* plugin)
    {
        return static_cast<ClapInstrument*>(plugin->plugin_data);
    }

    ClapInstrument(const ClapInstrument&) = delete;
    ClapInstrument& operator=(const ClapInstrument&) = delete;

    const clap_plugin* record() const { return &plugin; }

    // Switches the instrument on at `sampleRate` frames per second, for blocks of up to
    // `maxFrames` frames:
    // - the rate is passed on; the pitch is computed for 44100 whatever the rate;
    // - from the state of a new instance when it was active before;
    // - the smallest block is not needed: the instrument renders any number.
    // False, changing nothing, when already active, while a block is processed, for a rate the
    // bridge does not take or for a maximum of no frames.
    bool activate(double sampleRate, std::uint32_t maxFrames);
    void deactivate();
    // True while active: nothing else has to start.
    bool startProcessing();
    // Every voice stopped and every trace of earlier blocks gone, bit for bit the state of a new
    // instance; nothing while deactivated, since activate starts from there anyway.
    void reset();
    // Renders `process->frames_count` frames into the one output port's two channels:
    // - every event of the input list applied at its frame (header.time), in list order, placed
    //   as the bridge places them (an event earlier than the one before it at that one's frame,
    //   one past the block at its end);
    // - a MIDI event on port 0 handed over as its three bytes;
    // - a note-on, note-off or choke on port 0 (or -1) as the MIDI note-on or note-off of
    //   bridge/NoteEvents.h: a note-on of velocity 0 is a note-off, a choke a note-off of
    //   velocity 0, and -1 as channel or key addresses every one;
    // - other types, other spaces, other ports and records shorter than their type skipped;
    // - a null event list is an empty one;
    // - a block of 0 frames needs no buffers and applies its events.
    // CLAP_PROCESS_CONTINUE, or CLAP_PROCESS_ERROR with nothing written:
    // - when deactivated, or while a state call is under way;
    // - when the block carries frames but not one port of two 32-bit channels, or more frames
    //   than activate allowed.
    std::int32_t process(const clap_process* process);

private:
    explicit ClapInstrument(const clap_plugin& functions);
    ~ClapInstrument() = default;

    void applyEvents(const clap_input_events* events);
    void applyEvent(const clap_event_header& header);
    void applyNote(const clap_event_note& note);
    // MIDI note-offs of `velocity` for the note's channel and key, every one of either that it
    // leaves open (-1) included.
    void releaseNotes(const clap_event_note& note, double velocity);

    clap_plugin plugin;
    InstrumentBridge instrument;
    CallGuard guard;
    // Read and written only by the holder of the guard.
    bool active = false;
    std::uint32_t maxBlockFrames = 0;
};
