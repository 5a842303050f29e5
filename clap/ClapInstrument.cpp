#include "clap/ClapInstrument.h"

#include "bridge/NoteEvents.h"
#include "clap/ClapPorts.h"

namespace
{
// The instrument is made before any activate tells the rate; activate sets the host's.
constexpr float kRateBeforeActivate = 44100.0f;
// -1 in a note's channel or key stands for every one.
constexpr int kEveryValue = -1;

// The first and last values a note's channel or key addresses: one, or every one for -1.
struct Range
{
    int first;
    int last;
};

Range addressed(int value, int count)
{
    return value == kEveryValue ? Range{0, count - 1} : Range{value, value};
}

// Our one note port is port 0; -1 addresses every port.
bool onOurPort(int portIndex)
{
    return portIndex == 0 || portIndex == kEveryValue;
}

// The two channels of the block's one output port, or false when the block does not carry
// exactly that.
bool outputsOf(const clap_process& process, float*& left, float*& right)
{
    if (process.audio_outputs_count != 1 || process.audio_outputs == nullptr)
        return false;
    const clap_audio_buffer& port = process.audio_outputs[0];
    if (port.channel_count != kClapOutputChannels || port.data32 == nullptr ||
        port.data32[0] == nullptr || port.data32[1] == nullptr)
        return false;
    left = port.data32[0];
    right = port.data32[1];
    return true;
}
} // namespace

ClapInstrument* ClapInstrument::create(const clap_plugin& functions)
{
    auto* instance = new (std::nothrow) ClapInstrument(functions);
    if (instance == nullptr)
        return nullptr;
    instance->instrument.open(kRateBeforeActivate);
    return instance;
}

void ClapInstrument::destroy(ClapInstrument* instance)
{
    if (instance == nullptr)
        return;
    instance->deactivate();
    delete instance;
}

ClapInstrument::ClapInstrument(const clap_plugin& functions) : plugin(functions)
{
    plugin.plugin_data = this;
}

bool ClapInstrument::activate(double sampleRate, std::uint32_t maxFrames)
{
    const CallGuard::Scope change(guard, CallGuard::Holder::change);
    if (!change || active || !InstrumentBridge::takesSampleRate(sampleRate) ||
        !InstrumentBridge::takesBlockMaximum(maxFrames))
        return false;
    instrument.setSampleRate(static_cast<float>(sampleRate));
    instrument.switchOn();
    maxBlockFrames = maxFrames;
    active = true;
    return true;
}

void ClapInstrument::deactivate()
{
    const CallGuard::Scope change(guard, CallGuard::Holder::change);
    if (!change || !active)
        return;
    instrument.switchOff();
    active = false;
}

bool ClapInstrument::startProcessing()
{
    const CallGuard::Scope block(guard, CallGuard::Holder::block);
    return block && active;
}

void ClapInstrument::reset()
{
    const CallGuard::Scope change(guard, CallGuard::Holder::change);
    if (change && active)
        instrument.reset();
}

std::int32_t ClapInstrument::process(const clap_process* process)
{
    const CallGuard::Scope block(guard, CallGuard::Holder::block);
    if (!block || !active || process == nullptr || process->frames_count > maxBlockFrames)
        return CLAP_PROCESS_ERROR;
    const std::uint32_t frames = process->frames_count;
    float* left = nullptr;
    float* right = nullptr;
    if (frames > 0 && !outputsOf(*process, left, right))
        return CLAP_PROCESS_ERROR;
    instrument.beginBlock(left, right, frames);
    applyEvents(process->in_events);
    instrument.endBlock();
    if (frames > 0)
        process->audio_outputs[0].constant_mask = 0;
    return CLAP_PROCESS_CONTINUE;
}

void ClapInstrument::applyEvents(const clap_input_events* events)
{
    if (events == nullptr || events->size == nullptr || events->get == nullptr)
        return;
    const std::uint32_t count = events->size(events);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (const clap_event_header* header = events->get(events, i))
            applyEvent(*header);
    }
}

// Every other type carries what the instrument has no use for (it has no parameters, follows no
// transport, takes no expression) or would skip anyway (system exclusive); MIDI 2.0 reaches it
// only from a host that ignores the dialects the note port declares.
void ClapInstrument::applyEvent(const clap_event_header& header)
{
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;
    switch (header.type)
    {
    case CLAP_EVENT_MIDI:
    {
        if (header.size < sizeof(clap_event_midi))
            return;
        const auto& midi = reinterpret_cast<const clap_event_midi&>(header);
        if (midi.port_index == 0)
            instrument.addMidi(header.time, midi.data, sizeof midi.data);
        return;
    }
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE:
        if (header.size >= sizeof(clap_event_note))
            applyNote(reinterpret_cast<const clap_event_note&>(header));
        return;
    default:
        return;
    }
}

// A note-on of velocity 0 is taken as MIDI takes it, as a note-off: hosts forward MIDI's
// velocity-0 note-ons that way, and a note started there would never end. Notes are addressed by
// port, channel and key; the host's note id is not needed, since a note-off names its key.
void ClapInstrument::applyNote(const clap_event_note& note)
{
    if (!onOurPort(note.port_index))
        return;
    switch (note.header.type)
    {
    case CLAP_EVENT_NOTE_ON:
        instrument.addMidi(note.header.time, noteOnMessage(note.channel, note.key, note.velocity));
        return;
    case CLAP_EVENT_NOTE_OFF:
        releaseNotes(note, note.velocity);
        return;
    default: // a choke stops the note at once, as a note-off does here; it carries no velocity
        releaseNotes(note, 0.0);
        return;
    }
}

void ClapInstrument::releaseNotes(const clap_event_note& note, double velocity)
{
    const Range channels = addressed(note.channel, kMidiChannels);
    const Range keys = addressed(note.key, kMidiKeys);
    for (int channel = channels.first; channel <= channels.last; ++channel)
    {
        for (int key = keys.first; key <= keys.last; ++key)
        {
            instrument.addMidi(note.header.time, noteOffMessage(channel, key, velocity));
        }
    }
}
