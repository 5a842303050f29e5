// InstrumentBridge: the instrument as every format's wrapper holds it, and the one place where a
// block's events are handed to it.
// - It builds the plug-in object the VST 2.4 module makes, Quelbor, in storage of its own, with a
//   host callback of its own.
// - It drives the object through its AEffect record, as a VST 2.4 host would; only its end is
//   the destructor, not effClose, which would free storage the bridge owns.
// - So there is one instrument whichever format loads it, and each wrapper only turns its host's
//   calls and events into the calls below.
//
// Threading:
// - open, setSampleRate and the destructor run on the host's main or instantiation thread;
// - switchOn, switchOff, reset and the block calls may run on its processing thread, and none of
//   them allocates, locks, throws or calls the system: the instrument and the event storage are
//   fixed and inside the object.
#pragma once

#include "abi/MidiStatus.h"
#include "abi/VstInterface.h"
#include "bridge/NoteEvents.h"
#include "synth/Quelbor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

class AudioEffect;

class InstrumentBridge
{
public:
    // The most MIDI events one processEvents call takes; a block with more is handed over in
    // parts, none lost.
    static constexpr int kEventsPerCall = Quelbor::kMaxEventsPerCall;
    // The longest MIDI message a VST MIDI event carries; longer ones are system exclusive.
    static constexpr std::uint32_t kMaxMidiBytes = 3;

    // The instrument's storage: room and alignment for Quelbor.
    static constexpr std::size_t kInstrumentBytes = sizeof(Quelbor);
    static constexpr std::size_t kInstrumentAlignment = alignof(Quelbor);

    // Builds an instrument in `storage` (kInstrumentBytes, aligned to kInstrumentAlignment) and
    // returns it; it must not throw.
    using Factory = AudioEffect* (*)(void* storage, audioMasterCallback audioMaster);

    // The one rule of every format for a host's sample rate: a positive finite number of frames
    // per second that a float holds, since the instrument takes it as one. Written so that NaN
    // fails too.
    static bool takesSampleRate(double sampleRate)
    {
        return sampleRate > 0.0 && sampleRate <= std::numeric_limits<float>::max();
    }
    // The one rule for the largest block a host announces: a block of at least one frame.
    static bool takesBlockMaximum(std::int64_t frames) { return frames >= 1; }

    InstrumentBridge();
    // Closes and destroys the instrument, if one was built.
    ~InstrumentBridge();
    InstrumentBridge(const InstrumentBridge&) = delete;
    InstrumentBridge& operator=(const InstrumentBridge&) = delete;

    // Builds and opens the instrument, switched off, at `sampleRate` frames per second.
    // - The rate is passed on; the pitch is computed for 44100 whatever the rate.
    // - Called once, before anything else.
    // - The factory builds Quelbor unless a test brings one.
    void open(float sampleRate, Factory factory = nullptr);
    // Only while switched off, as a VST 2.4 host does; a rebuilt instrument is given it too.
    void setSampleRate(float sampleRate);
    // Switches the instrument on.
    // - When it was switched on before, it is rebuilt first (reset, below): LV2, CLAP and VST3
    //   each want a reactivated instance to start afresh, as a new one would.
    void switchOn();
    void switchOff();
    // The instrument destroyed and built again in the same storage, so its state is a new
    // instrument's by construction.
    // - It is opened and given the sample rate again, and switched on if it was.
    // - Nothing is allocated: the storage is the bridge's.
    // - The instrument's destructor, constructor, close and open run on the calling thread, the
    //   processing thread too: Quelbor's allocate, lock and call nothing.
    void reset();

    // One block of `frames` frames into `left` and `right`:
    // - begin, every MIDI message in the order the host lists them, then end, which renders
    //   whatever the events left;
    // - a negative count is 0 frames;
    // - with either output null the block has no frames: its events are applied and nothing is
    //   written.
    void beginBlock(float* left, float* right, std::int64_t frames);
    // A message of 1 to kMaxMidiBytes bytes at `frame` of the block:
    // - a longer or empty one, or system exclusive, is skipped;
    // - a frame before the previous message's is taken as that one's;
    // - a frame past the block's end is taken as the end: applied after the block's last frame,
    //   so it takes effect from the next block on rather than being lost.
    void addMidi(std::int64_t frame, const std::uint8_t* bytes, std::uint32_t size);
    // A message made by bridge/NoteEvents.h, placed as above; one of no bytes is skipped.
    void addMidi(std::int64_t frame, const MidiMessage& message);
    void endBlock();

private:
    // A VstEvents list of up to kEventsPerCall MIDI events, in storage of its own: the pointers
    // follow the header, as the list's layout has them.
    struct EventPart
    {
        VstEvents list;
        VstEvent* morePointers[kEventsPerCall - 2];
        VstMidiEvent records[kEventsPerCall];
    };

    // The longest part one processReplacing call renders: its frame count is a signed 32-bit
    // number, and the formats' are wider or unsigned.
    static constexpr std::int64_t kMaxPartFrames = std::numeric_limits<VstInt32>::max();

    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    // Builds the instrument in `storage` and opens it at `rate`, switched off.
    void build();
    // Closes the instrument and ends it by its destructor, the storage left to the bridge.
    void destroy();
    // The next record of the part, for an event at `frame` clamped as addMidi says: the part
    // before it is rendered first when the part is full or as long as one call renders.
    VstMidiEvent& recordFor(std::int64_t frame);
    // Renders the part until lastFrame, again while the list is still full: whatever ran in the
    // instrument meanwhile, the next record is inside the list.
    void endPartAtLastFrame();
    // Hands the queued events over and renders the block's frames [partStart, end), none when
    // `end` is not past partStart.
    void renderPartUntil(std::int64_t end);

    alignas(kInstrumentAlignment) unsigned char storage[kInstrumentBytes];
    Factory factory = nullptr;
    AudioEffect* built = nullptr;
    AEffect* instrument = nullptr;
    float rate = 44100.0f;
    bool switchedOn = false;
    float* outputs[2] = {nullptr, nullptr};
    std::int64_t blockEnd = 0;
    std::int64_t partStart = 0;
    // The last frame an event of the part may take, kept with partStart so that placing an event
    // compares once: one call renders at most kMaxPartFrames frames.
    std::int64_t partFrameLimit = kMaxPartFrames;
    std::int64_t lastFrame = 0;
    bool switchedOnBefore = false;
    EventPart part;
    // The part's next free record: placing an event moves it on and keeps no count; the list is
    // given the count of the records before it when it is handed over.
    VstMidiEvent* nextRecord = part.records;
};

// addMidi runs for every event a host sends, so it is defined here, where each wrapper's event
// loop can inline it; only the rendering of a full part is a call.
inline void InstrumentBridge::addMidi(std::int64_t frame, const std::uint8_t* bytes,
                                      std::uint32_t size)
{
    if (size == 0 || size > kMaxMidiBytes || bytes[0] == kMidiSysexStart)
        return;
    VstMidiEvent& record = recordFor(frame);
    for (std::uint32_t i = 0; i < kMaxMidiBytes; ++i)
        record.midiData[i] = static_cast<char>(i < size ? bytes[i] : 0);
}

// Its bytes past `size` are 0 already.
inline void InstrumentBridge::addMidi(std::int64_t frame, const MidiMessage& message)
{
    if (message.size == 0)
        return;
    VstMidiEvent& record = recordFor(frame);
    for (std::uint32_t i = 0; i < kMaxMidiBytes; ++i)
        record.midiData[i] = static_cast<char>(message.bytes[i]);
}

inline VstMidiEvent& InstrumentBridge::recordFor(std::int64_t frame)
{
    lastFrame = std::clamp(frame, lastFrame, blockEnd);
    // The instrument takes a limited number of events per call, at offsets it can count: a part
    // that has either limit ends where this event begins the next one.
    if (nextRecord == std::end(part.records) || lastFrame > partFrameLimit)
        endPartAtLastFrame();
    VstMidiEvent& record = *nextRecord++;
    record.deltaFrames = static_cast<VstInt32>(lastFrame - partStart);
    return record;
}
