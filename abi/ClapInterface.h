// The CLAP 1.2 binary interface, as far as an instrument without parameters or editor, and a
// host that restores a plug-in's state, need it: the records a host and a plug-in exchange and the
// numbers they agree on. CLAP uses no `long`, so every record has one layout on Linux x86-64, Linux
// ARM64 and Windows x64; the checks below pin it. Names follow the interface's own, so that a host
// developer recognises every field.
#pragma once

#include <cstddef>
#include <cstdint>

// Lays out the C records and function tables through which a host and a plug-in call each other. A
// host starts at clap_plugin_entry, calls init, asks get_factory for a clap_plugin_factory, and
// has it create a clap_plugin bound to a clap_host. Further tables, such as audio ports or state,
// are fetched by string id through get_extension as untyped pointers, so the id alone decides the
// type to cast to. While active, each block travels in a clap_process, which joins audio buffers,
// transport and event lists. The checks at the end stop the build if a listed size or offset
// moves.
extern "C"
{
    using clap_id = std::uint32_t;

    // Twelve bytes with 4-byte alignment. A record that begins with it and goes on with a pointer
    // therefore has 4 bytes of padding: clap_host::host_data sits at 16, not 12.
    struct clap_version
    {
        std::uint32_t major;
        std::uint32_t minor;
        std::uint32_t revision;
    };

    // ---- Events ----

    struct clap_event_header
    {
        // Must be the size of the full event struct, 40 for a clap_event_note, because try_push
        // copies exactly this many bytes. The size of the header alone would lose the payload.
        std::uint32_t size; // bytes of the whole event, this header included
        std::uint32_t time; // frame offset inside the block being processed
        // Type numbers have meaning only within a space, so compare this with
        // CLAP_CORE_EVENT_SPACE_ID before trusting `type`.
        std::uint16_t space_id;
        // Selects the struct to cast to. The cast works because each event struct here has its
        // header as first member.
        std::uint16_t type;
        std::uint32_t flags;
    };

    // NOTE_ON, NOTE_OFF, NOTE_CHOKE and NOTE_END. -1 in note_id, port_index, channel or key
    // matches every value.
    struct clap_event_note
    {
        clap_event_header header;
        std::int32_t note_id;
        std::int16_t port_index;
        std::int16_t channel; // 0 to 15
        // Ends at byte 26; six bytes of padding follow, since the double after it needs an offset
        // divisible by 8.
        std::int16_t key;     // 0 to 127
        double velocity;      // 0 to 1
    };

    // A MIDI 1.0 message of up to three bytes, the status byte first with the channel in its low
    // nibble. The data ends at byte 21 and the record is padded to 24.
    struct clap_event_midi
    {
        clap_event_header header;
        std::uint16_t port_index;
        std::uint8_t data[3];
    };

    // header.size counts this 40-byte record, not the bytes behind `buffer`. Copying the event
    // copies the pointer alone, so a receiver that keeps the message must copy the bytes too.
    struct clap_event_midi_sysex
    {
        clap_event_header header;
        std::uint16_t port_index;
        const std::uint8_t* buffer; // valid during the call only
        std::uint32_t size;
    };

    // A MIDI 2.0 packet in 32-bit words; shorter messages leave the later words unused.
    struct clap_event_midi2
    {
        clap_event_header header;
        std::uint16_t port_index;
        std::uint32_t data[4];
    };

    // Also the block's transport, clap_process::transport.
    struct clap_event_transport
    {
        clap_event_header header;
        // Says which of the fields below hold valid values; test it before using tempo, positions
        // or time signature.
        std::uint32_t flags;
        // Fixed point: 2.5 beats is stored as 5368709120. Convert to double before dividing by
        // 2^31, or the fraction is lost.
        std::int64_t song_pos_beats;   // beats times 2^31
        std::int64_t song_pos_seconds; // seconds times 2^31
        double tempo;
        // Change of tempo per frame, for a ramp inside the block.
        double tempo_inc;
        // The loop bounds and bar_start use the same 2^31 scale as the song positions, in beats or
        // seconds as their names say; bar_start is in beats.
        std::int64_t loop_start_beats;
        std::int64_t loop_end_beats;
        std::int64_t loop_start_seconds;
        std::int64_t loop_end_seconds;
        std::int64_t bar_start;
        std::int32_t bar_number;
        std::uint16_t tsig_num;
        std::uint16_t tsig_denom;
    };

    struct clap_event_param_value
    {
        clap_event_header header;
        clap_id param_id;
        // Opaque pointer that is the plug-in's own; it may be null, so param_id remains the
        // reliable key.
        void* cookie;
        std::int32_t note_id;
        std::int16_t port_index;
        std::int16_t channel;
        std::int16_t key;
        double value;
    };

    // Differs from a parameter event in having no cookie: expression_id and note_id fill bytes 16
    // to 23, and `value` lands at 32 instead of 48.
    struct clap_event_note_expression
    {
        clap_event_header header;
        std::int32_t expression_id;
        std::int32_t note_id;
        std::int16_t port_index;
        std::int16_t channel;
        std::int16_t key;
        double value;
    };

    // Sorted by time. `get` returns events the list keeps; they are valid during the call only.
    struct clap_input_events
    {
        // The list owner's own state. The functions receive the list pointer and find their data
        // through this field, so a caller passes the list on and leaves ctx alone.
        void* ctx;
        std::uint32_t (*size)(const clap_input_events* list);
        // `index` runs from 0 to size(list) - 1. The result points at the header; look at space_id
        // and type before casting it to a larger event.
        const clap_event_header* (*get)(const clap_input_events* list, std::uint32_t index);
    };

    // The plug-in is the caller here. Events are to be pushed in time order, and since the host
    // copies them, an event built on the stack will do.
    struct clap_output_events
    {
        void* ctx;
        // The host copies header->size bytes; false when it could not keep the event.
        bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
    };

    // ---- The process call ----

    // One port's channels: exactly one of data32 and data64 is set.
    struct clap_audio_buffer
    {
        // One pointer per channel, not interleaved: frame i of channel c is data32[c][i].
        float** data32;
        double** data64;
        std::uint32_t channel_count;
        std::uint32_t latency;
        // A stereo port with both channels constant has 3, bits 0 and 1. This is a hint about the
        // contents and does not replace filling the buffer. With 64 bits, channels from 64 on
        // cannot be described.
        std::uint64_t constant_mask; // bit c set: channel c holds one value throughout
    };

    // The single argument of clap_plugin::process, describing one block.
    struct clap_process
    {
        std::int64_t steady_time; // frames since some start, or -1
        // Length of each channel buffer and the bound for event times. It stays within the minimum
        // and maximum passed to activate, so buffers sized there for the maximum suffice.
        std::uint32_t frames_count;
        const clap_event_transport* transport; // null for a free-running host
        const clap_audio_buffer* audio_inputs;
        // Not const, unlike the inputs: besides the samples, the plug-in may write a port's
        // constant_mask. The array has audio_outputs_count entries, one per port.
        clap_audio_buffer* audio_outputs;
        std::uint32_t audio_inputs_count;
        std::uint32_t audio_outputs_count;
        const clap_input_events* in_events;
        const clap_output_events* out_events;
    };

    // ---- The host ----

    struct clap_host
    {
        ::clap_version clap_version;
        // Belongs to the host. A plug-in hands the clap_host pointer back on each call and does
        // not touch this.
        void* host_data;
        const char* name;
        const char* vendor;
        const char* url;
        const char* version;
        // Returns null for an extension the host lacks, so test the result before casting. CLAP
        // permits this call from clap_plugin::init on, not during create_plugin.
        const void* (*get_extension)(const clap_host* host, const char* extension_id);
        void (*request_restart)(const clap_host* host);
        void (*request_process)(const clap_host* host);
        // Asks for a later call of clap_plugin::on_main_thread, which is how work found on another
        // thread reaches the main thread.
        void (*request_callback)(const clap_host* host);
    };

    // ---- The plug-in ----

    struct clap_plugin_descriptor
    {
        ::clap_version clap_version;
        // The string a host passes to create_plugin and uses to recognise the plug-in again, so
        // changing it breaks saved projects.
        const char* id;
        const char* name;
        const char* vendor;
        const char* url;
        const char* manual_url;
        const char* support_url;
        const char* version;
        const char* description;
        // There is no count, so a reader walks on until the null; a list without it would be read
        // past its end.
        const char* const* features; // ends with a null pointer
    };

    // Main thread: init, destroy, activate, deactivate, on_main_thread. Audio thread, while
    // active: start_processing, stop_processing, reset, process. Any thread: get_extension.
    struct clap_plugin
    {
        const clap_plugin_descriptor* desc;
        // The plug-in's own object. The callbacks are plain functions that receive the clap_plugin
        // pointer, and this field leads them to the instance.
        void* plugin_data;
        // Called once after create_plugin. When it returns false, the host still calls destroy.
        bool (*init)(const clap_plugin* plugin);
        void (*destroy)(const clap_plugin* plugin);
        // The place to allocate for sample_rate and max_frames_count, since process runs on the
        // audio thread, where allocation could stall the sound.
        bool (*activate)(const clap_plugin* plugin, double sample_rate,
                         std::uint32_t min_frames_count, std::uint32_t max_frames_count);
        void (*deactivate)(const clap_plugin* plugin);
        bool (*start_processing)(const clap_plugin* plugin);
        void (*stop_processing)(const clap_plugin* plugin);
        void (*reset)(const clap_plugin* plugin);
        // Returns a clap_process_status, declared as int32_t so that the width of the result is
        // fixed in the interface.
        std::int32_t (*process)(const clap_plugin* plugin, const clap_process* process);
        // Returns the table for `id`, or null if the plug-in does not offer it. The caller casts
        // by id with no further check, so a wrong pairing would call through the wrong function
        // pointers.
        const void* (*get_extension)(const clap_plugin* plugin, const char* id);
        void (*on_main_thread)(const clap_plugin* plugin);
    };

    // Descriptor indices run from 0 to get_plugin_count - 1.
    struct clap_plugin_factory
    {
        std::uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
        const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory,
                                                               std::uint32_t index);
        // Returns null on failure. The host owns the result and ends it with clap_plugin::destroy;
        // the plug-in keeps the `host` pointer for its later callbacks.
        const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory,
                                            const clap_host* host, const char* plugin_id);
    };

    // The one symbol a plug-in library exports, as data: `clap_entry`.
    struct clap_plugin_entry
    {
        ::clap_version clap_version;
        bool (*init)(const char* plugin_path);
        void (*deinit)();
        // For CLAP_PLUGIN_FACTORY_ID the result is a clap_plugin_factory; for an unknown id it is
        // null.
        const void* (*get_factory)(const char* factory_id);
    };

    // ---- Extensions ----

    constexpr std::size_t CLAP_NAME_SIZE = 256;

    // The caller supplies the memory and the plug-in fills it. `name` holds at most 255 characters
    // and a terminator.
    struct clap_audio_port_info
    {
        clap_id id;
        char name[CLAP_NAME_SIZE];
        std::uint32_t flags;
        std::uint32_t channel_count;
        const char* port_type; // "mono", "stereo", or null for unspecified
        // Id of the port in the other direction that may share its buffer, or CLAP_INVALID_ID for
        // none.
        clap_id in_place_pair;
    };

    // Inputs and outputs are numbered separately: `index` counts from 0 within the direction that
    // is_input selects.
    struct clap_plugin_audio_ports
    {
        std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
        bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input,
                    clap_audio_port_info* info);
    };

    struct clap_note_port_info
    {
        clap_id id;
        // A mask of clap_note_dialect bits, while preferred_dialect names one of them: CLAP and
        // MIDI together give 3, with 1 preferring CLAP.
        std::uint32_t supported_dialects;
        std::uint32_t preferred_dialect;
        char name[CLAP_NAME_SIZE];
    };

    struct clap_plugin_note_ports
    {
        std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
        bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input,
                    clap_note_port_info* info);
    };

    // ---- State ----

    // Either call may move fewer bytes than asked: the other side calls again.
    struct clap_istream
    {
        void* ctx;
        // Returns the bytes read, 0 at the end, -1 on an error.
        std::int64_t (*read)(const clap_istream* stream, void* buffer, std::uint64_t size);
    };

    // If 100 bytes are asked for and write returns 60, the next call passes buffer + 60 and size
    // 40. Handle -1 before adding the result to an offset.
    struct clap_ostream
    {
        void* ctx;
        // Returns the bytes written, -1 on an error.
        std::int64_t (*write)(const clap_ostream* stream, const void* buffer, std::uint64_t size);
    };

    // Main thread, both.
    struct clap_plugin_latency
    {
        std::uint32_t (*get)(const clap_plugin* plugin); // main thread, being activated or active
    };

    // The bytes are the plug-in's own format, so load must understand what save wrote. The stream
    // does not announce a length; read returning 0 marks the end.
    struct clap_plugin_state
    {
        bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
        bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
    };
}

// The interface version this plug-in implements. A host accepts any version of major 1 or more.
constexpr clap_version CLAP_VERSION = {1, 2, 10};
// Minor and revision play no part: {0, 26, 0} gives false, {1, 0, 0} and {2, 0, 0} give true.
constexpr bool clapVersionIsCompatible(const clap_version& version)
{
    return version.major >= 1;
}

constexpr clap_id CLAP_INVALID_ID = 0xFFFFFFFFu;

// Ids are compared by their characters, not by address, because host and plug-in each hold their
// own copy.
constexpr const char* CLAP_PLUGIN_FACTORY_ID = "clap.plugin-factory";
constexpr const char* CLAP_EXT_AUDIO_PORTS = "clap.audio-ports";
constexpr const char* CLAP_EXT_NOTE_PORTS = "clap.note-ports";
constexpr const char* CLAP_EXT_STATE = "clap.state";
constexpr const char* CLAP_EXT_LATENCY = "clap.latency";
constexpr const char* CLAP_PORT_STEREO = "stereo";

constexpr const char* CLAP_PLUGIN_FEATURE_INSTRUMENT = "instrument";
constexpr const char* CLAP_PLUGIN_FEATURE_SYNTHESIZER = "synthesizer";
constexpr const char* CLAP_PLUGIN_FEATURE_STEREO = "stereo";

constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// The underlying type matches clap_event_header::type. The values are part of the binary interface
// and must not be renumbered.
enum clap_event_type : std::uint16_t
{
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    // Goes from plug-in to host, telling it that a voice has finished sounding; the other note
    // events above can come from the host.
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// Tells the host whether to go on calling process. Errors are 0, so a zero returned by mistake
// does not count as success.
enum clap_process_status : std::int32_t
{
    CLAP_PROCESS_ERROR = 0, // the host discards the output
    CLAP_PROCESS_CONTINUE = 1,
    // The host may stop calling once the output has fallen silent.
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    // No more processing is needed until an event or other input arrives.
    CLAP_PROCESS_SLEEP = 4,
};

// Bits to be combined with |: a main port that also supports 64-bit samples has 3.
enum clap_audio_port_flags : std::uint32_t
{
    CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3,
};

enum clap_note_dialect : std::uint32_t
{
    CLAP_NOTE_DIALECT_CLAP = 1u << 0,
    CLAP_NOTE_DIALECT_MIDI = 1u << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1u << 3,
};

// Hosts were built against other declarations, so every field must sit where theirs put it.
static_assert(sizeof(clap_version) == 12 && alignof(clap_version) == 4, "clap_version");

// 4 + 4 + 2 + 2 + 4 bytes, without padding, so event payloads begin at 16.
static_assert(sizeof(clap_event_header) == 16, "clap_event_header size");
static_assert(offsetof(clap_event_header, time) == 4, "clap_event_header::time");
static_assert(offsetof(clap_event_header, space_id) == 8, "clap_event_header::space_id");
static_assert(offsetof(clap_event_header, type) == 10, "clap_event_header::type");
static_assert(offsetof(clap_event_header, flags) == 12, "clap_event_header::flags");

static_assert(sizeof(clap_event_note) == 40 && alignof(clap_event_note) == 8, "clap_event_note");
static_assert(offsetof(clap_event_note, note_id) == 16, "clap_event_note::note_id");
static_assert(offsetof(clap_event_note, port_index) == 20, "clap_event_note::port_index");
static_assert(offsetof(clap_event_note, channel) == 22, "clap_event_note::channel");
static_assert(offsetof(clap_event_note, key) == 24, "clap_event_note::key");
static_assert(offsetof(clap_event_note, velocity) == 32, "clap_event_note::velocity");

static_assert(sizeof(clap_event_midi) == 24 && alignof(clap_event_midi) == 4, "clap_event_midi");
static_assert(offsetof(clap_event_midi, port_index) == 16, "clap_event_midi::port_index");
static_assert(offsetof(clap_event_midi, data) == 18, "clap_event_midi::data");

// port_index ends at 18 and the pointer moves up to 24; `size` ends at 36 and the record is
// rounded up to 40.
static_assert(sizeof(clap_event_midi_sysex) == 40, "clap_event_midi_sysex size");
static_assert(offsetof(clap_event_midi_sysex, buffer) == 24, "clap_event_midi_sysex::buffer");
static_assert(offsetof(clap_event_midi_sysex, size) == 32, "clap_event_midi_sysex::size");

static_assert(sizeof(clap_event_midi2) == 36 && alignof(clap_event_midi2) == 4, "clap_event_midi2");
static_assert(offsetof(clap_event_midi2, data) == 20, "clap_event_midi2::data");

// `flags` ends at 20, so 4 bytes of padding precede the first 64-bit position.
static_assert(sizeof(clap_event_transport) == 104, "clap_event_transport size");
static_assert(offsetof(clap_event_transport, song_pos_beats) == 24,
              "clap_event_transport::song_pos_beats");
static_assert(offsetof(clap_event_transport, tempo) == 40, "clap_event_transport::tempo");
static_assert(offsetof(clap_event_transport, bar_start) == 88, "clap_event_transport::bar_start");
static_assert(offsetof(clap_event_transport, bar_number) == 96, "clap_event_transport::bar_number");
static_assert(offsetof(clap_event_transport, tsig_num) == 100, "clap_event_transport::tsig_num");
static_assert(offsetof(clap_event_transport, tsig_denom) == 102,
              "clap_event_transport::tsig_denom");

static_assert(sizeof(clap_event_param_value) == 56, "clap_event_param_value size");
static_assert(offsetof(clap_event_param_value, cookie) == 24, "clap_event_param_value::cookie");
static_assert(offsetof(clap_event_param_value, note_id) == 32, "clap_event_param_value::note_id");
static_assert(offsetof(clap_event_param_value, key) == 40, "clap_event_param_value::key");
static_assert(offsetof(clap_event_param_value, value) == 48, "clap_event_param_value::value");

static_assert(sizeof(clap_event_note_expression) == 40, "clap_event_note_expression size");
static_assert(offsetof(clap_event_note_expression, note_id) == 20,
              "clap_event_note_expression::note_id");
static_assert(offsetof(clap_event_note_expression, key) == 28, "clap_event_note_expression::key");
static_assert(offsetof(clap_event_note_expression, value) == 32,
              "clap_event_note_expression::value");

// Three 8-byte pointers. A 32-bit build would get 12 and stop here.
static_assert(sizeof(clap_input_events) == 24, "clap_input_events size");
static_assert(offsetof(clap_input_events, size) == 8, "clap_input_events::size");
static_assert(offsetof(clap_input_events, get) == 16, "clap_input_events::get");
static_assert(sizeof(clap_output_events) == 16, "clap_output_events size");
static_assert(offsetof(clap_output_events, try_push) == 8, "clap_output_events::try_push");

static_assert(sizeof(clap_audio_buffer) == 32, "clap_audio_buffer size");
static_assert(offsetof(clap_audio_buffer, data64) == 8, "clap_audio_buffer::data64");
static_assert(offsetof(clap_audio_buffer, channel_count) == 16, "clap_audio_buffer::channel_count");
static_assert(offsetof(clap_audio_buffer, latency) == 20, "clap_audio_buffer::latency");
static_assert(offsetof(clap_audio_buffer, constant_mask) == 24, "clap_audio_buffer::constant_mask");

// The two 32-bit counts share bytes 40 to 47, while frames_count leaves a 4-byte gap before
// `transport`.
static_assert(sizeof(clap_process) == 64, "clap_process size");
static_assert(offsetof(clap_process, frames_count) == 8, "clap_process::frames_count");
static_assert(offsetof(clap_process, transport) == 16, "clap_process::transport");
static_assert(offsetof(clap_process, audio_inputs) == 24, "clap_process::audio_inputs");
static_assert(offsetof(clap_process, audio_outputs) == 32, "clap_process::audio_outputs");
static_assert(offsetof(clap_process, audio_inputs_count) == 40, "clap_process::audio_inputs_count");
static_assert(offsetof(clap_process, audio_outputs_count) == 44,
              "clap_process::audio_outputs_count");
static_assert(offsetof(clap_process, in_events) == 48, "clap_process::in_events");
static_assert(offsetof(clap_process, out_events) == 56, "clap_process::out_events");

static_assert(sizeof(clap_host) == 88, "clap_host size");
static_assert(offsetof(clap_host, host_data) == 16, "clap_host::host_data");
static_assert(offsetof(clap_host, name) == 24, "clap_host::name");
static_assert(offsetof(clap_host, version) == 48, "clap_host::version");
static_assert(offsetof(clap_host, get_extension) == 56, "clap_host::get_extension");
static_assert(offsetof(clap_host, request_callback) == 80, "clap_host::request_callback");

static_assert(sizeof(clap_plugin_descriptor) == 88, "clap_plugin_descriptor size");
static_assert(offsetof(clap_plugin_descriptor, id) == 16, "clap_plugin_descriptor::id");
static_assert(offsetof(clap_plugin_descriptor, name) == 24, "clap_plugin_descriptor::name");
static_assert(offsetof(clap_plugin_descriptor, version) == 64, "clap_plugin_descriptor::version");
static_assert(offsetof(clap_plugin_descriptor, features) == 80, "clap_plugin_descriptor::features");

// Twelve pointers of 8 bytes. Swapping two of them would keep the size, so the offsets are checked
// one by one; otherwise a host could call stop_processing where it meant start_processing.
static_assert(sizeof(clap_plugin) == 96, "clap_plugin size");
static_assert(offsetof(clap_plugin, plugin_data) == 8, "clap_plugin::plugin_data");
static_assert(offsetof(clap_plugin, init) == 16, "clap_plugin::init");
static_assert(offsetof(clap_plugin, destroy) == 24, "clap_plugin::destroy");
static_assert(offsetof(clap_plugin, activate) == 32, "clap_plugin::activate");
static_assert(offsetof(clap_plugin, deactivate) == 40, "clap_plugin::deactivate");
static_assert(offsetof(clap_plugin, start_processing) == 48, "clap_plugin::start_processing");
static_assert(offsetof(clap_plugin, stop_processing) == 56, "clap_plugin::stop_processing");
static_assert(offsetof(clap_plugin, reset) == 64, "clap_plugin::reset");
static_assert(offsetof(clap_plugin, process) == 72, "clap_plugin::process");
static_assert(offsetof(clap_plugin, get_extension) == 80, "clap_plugin::get_extension");
static_assert(offsetof(clap_plugin, on_main_thread) == 88, "clap_plugin::on_main_thread");

static_assert(sizeof(clap_plugin_factory) == 24, "clap_plugin_factory size");
static_assert(offsetof(clap_plugin_factory, get_plugin_descriptor) == 8,
              "clap_plugin_factory::get_plugin_descriptor");
static_assert(offsetof(clap_plugin_factory, create_plugin) == 16,
              "clap_plugin_factory::create_plugin");

static_assert(sizeof(clap_plugin_entry) == 40, "clap_plugin_entry size");
static_assert(offsetof(clap_plugin_entry, init) == 16, "clap_plugin_entry::init");
static_assert(offsetof(clap_plugin_entry, deinit) == 24, "clap_plugin_entry::deinit");
static_assert(offsetof(clap_plugin_entry, get_factory) == 32, "clap_plugin_entry::get_factory");

// channel_count ends at 268 and port_type moves up to 272; in_place_pair ends at 284 and the
// record is rounded up to 288.
static_assert(sizeof(clap_audio_port_info) == 288, "clap_audio_port_info size");
static_assert(offsetof(clap_audio_port_info, name) == 4, "clap_audio_port_info::name");
static_assert(offsetof(clap_audio_port_info, flags) == 260, "clap_audio_port_info::flags");
static_assert(offsetof(clap_audio_port_info, channel_count) == 264,
              "clap_audio_port_info::channel_count");
static_assert(offsetof(clap_audio_port_info, port_type) == 272, "clap_audio_port_info::port_type");
static_assert(offsetof(clap_audio_port_info, in_place_pair) == 280,
              "clap_audio_port_info::in_place_pair");
static_assert(sizeof(clap_plugin_audio_ports) == 16, "clap_plugin_audio_ports size");

// 3 * 4 + 256 bytes; without a pointer inside, the alignment stays 4 and no padding is added.
static_assert(sizeof(clap_note_port_info) == 268 && alignof(clap_note_port_info) == 4,
              "clap_note_port_info");
static_assert(offsetof(clap_note_port_info, supported_dialects) == 4,
              "clap_note_port_info::supported_dialects");
static_assert(offsetof(clap_note_port_info, preferred_dialect) == 8,
              "clap_note_port_info::preferred_dialect");
static_assert(offsetof(clap_note_port_info, name) == 12, "clap_note_port_info::name");
static_assert(sizeof(clap_plugin_note_ports) == 16, "clap_plugin_note_ports size");

static_assert(sizeof(clap_istream) == 16 && offsetof(clap_istream, read) == 8, "clap_istream");
static_assert(sizeof(clap_ostream) == 16 && offsetof(clap_ostream, write) == 8, "clap_ostream");
// With two pointers in 16 bytes, `load` at 8 also fixes `save` at 0.
static_assert(sizeof(clap_plugin_state) == 16 && offsetof(clap_plugin_state, load) == 8,
              "clap_plugin_state");
