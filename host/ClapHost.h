// A small CLAP host, as CLAP hosts are built: it loads a plug-in library, reads its data symbol
// clap_entry, initialises it and takes its plug-in factory; it makes instances with a host record
// of its own, and hands them blocks of 32-bit stereo output and lists of events it holds.
#pragma once

#include "abi/ClapInterface.h"
#include "host/PluginLibrary.h"

#include <cstdint>
#include <string>
#include <vector>

// A CLAP library, loaded and initialised: deinit is called and the library unloaded with this
// object, so every instance made from it must be gone first.
class ClapLibrary
{
public:
    // Loads `path` and calls the entry's init with it; throws HostError when the library cannot
    // be loaded, exports no clap_entry, speaks an incompatible version, lacks one of the entry's
    // functions or refuses init.
    explicit ClapLibrary(const std::string& path);
    ~ClapLibrary();
    ClapLibrary(const ClapLibrary&) = delete;
    ClapLibrary& operator=(const ClapLibrary&) = delete;

    const clap_plugin_entry& entry() const { return *entryRecord; }
    // The plug-in factory; throws HostError when the entry gives none, or one that lacks one of
    // its functions.
    const clap_plugin_factory& factory() const;
    const std::string& path() const { return library.path(); }

private:
    PluginLibrary library;
    const clap_plugin_entry* entryRecord;
};

// The host record handed to plug-ins. It offers no extension and counts the requests it gets;
// every function is there, as plug-ins may call any of them.
class ClapHost
{
public:
    // `name` is what the plug-in reads as its host's name.
    explicit ClapHost(std::string name);
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    const clap_host* record() const { return &host; }
    // Calls of request_restart, request_process and request_callback, and of get_extension.
    int requests() const { return requestCount; }

private:
    static ClapHost& of(const clap_host* host);

    std::string hostName;
    clap_host host;
    int requestCount = 0;
};

// Events of one block, held in the order added, as the input list a plug-in reads.
class ClapEventList
{
public:
    ClapEventList();
    // A copy's list would read the original's events.
    ClapEventList(const ClapEventList&) = delete;
    ClapEventList& operator=(const ClapEventList&) = delete;

    // Copies event.header.size bytes of any event record.
    template <typename Event> void add(const Event& event)
    {
        addBytes(&event.header, event.header.size);
    }
    void addBytes(const clap_event_header* event, std::uint32_t size);
    std::uint32_t size() const { return static_cast<std::uint32_t>(starts.size()); }
    // The event at `index`, or null past the end.
    const clap_event_header* get(std::uint32_t index) const;

    const clap_input_events* inputs() const { return &list; }

private:
    // One array for every record, as hosts keep them, so that reading one costs the plug-in's
    // process() little more than an index: 8-byte units keep each record aligned as its doubles
    // and pointers need, and starts counts in those units.
    std::vector<std::uint64_t> units;
    std::vector<std::size_t> starts;
    clap_input_events list;
};

// An output list that keeps nothing and accepts every event, for an instrument that sends none.
const clap_output_events* ignoredOutputEvents();

// A MIDI 1 message on note port 0 at frame `time` of its block.
clap_event_midi clapMidi(std::uint32_t time, std::uint8_t status, std::uint8_t data1 = 0,
                         std::uint8_t data2 = 0);
// A NOTE_ON, NOTE_OFF or NOTE_CHOKE without a note id, on note port 0 unless said otherwise.
clap_event_note clapNote(clap_event_type type, std::uint32_t time, std::int16_t channel,
                         std::int16_t key, double velocity, std::int16_t port = 0);
// Any core event of `type` whose record is `size` bytes, zero but for its header.
template <typename Event> Event clapEvent(clap_event_type type, std::uint32_t time)
{
    Event event{};
    event.header = {sizeof(Event), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    return event;
}

// One plug-in instance made by the library's factory and initialised; deactivated if active,
// then destroyed, with this object. Main-thread and audio-thread calls are made by whoever holds
// it, in whatever order a test wants.
class ClapInstance
{
public:
    // Creates the instance of `pluginId` and calls its init; throws HostError when the factory
    // returns null or init fails.
    ClapInstance(const ClapLibrary& library, const ClapHost& host, const char* pluginId);
    ~ClapInstance();
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const clap_plugin* plugin() const { return instance; }
    template <typename Table> const Table* extension(const char* id) const
    {
        return static_cast<const Table*>(instance->get_extension(instance, id));
    }

    bool activate(double sampleRate, std::uint32_t minFrames = 1, std::uint32_t maxFrames = 4096);
    void deactivate();
    bool startProcessing() { return instance->start_processing(instance); }
    void stopProcessing() { instance->stop_processing(instance); }
    void reset() { instance->reset(instance); }
    // Only the plug-in's process(): nothing of this host's own happens in the call.
    std::int32_t process(const clap_process& block) { return instance->process(instance, &block); }

private:
    const clap_plugin* instance;
    bool active = false;
};

// A process record as hosts fill it for one block:
// - `frames` frames into the output ports, each of its 32-bit channels;
// - the events of `events` (which may be null) in, and an output list that drops every event;
// - no audio input, no transport, the steady time unknown (-1).
// Whoever holds it may change any field before processing.
class ClapBlock
{
public:
    // One output port of two channels, `left` and `right`.
    ClapBlock(float* left, float* right, std::uint32_t frames, const clap_input_events* events);
    // An output port for each list of `portChannels`, its channels in order.
    ClapBlock(std::vector<std::vector<float*>> portChannels, std::uint32_t frames,
              const clap_input_events* events);
    ClapBlock(const ClapBlock&) = delete;
    ClapBlock& operator=(const ClapBlock&) = delete;

    clap_process& record() { return process; }
    // The first output port.
    clap_audio_buffer& output() { return buffers.front(); }

private:
    std::vector<std::vector<float*>> channels;
    std::vector<clap_audio_buffer> buffers;
    clap_process process;
};
