// A stand-in for the ALSA sequencer, preloaded into Qtractor alone on a machine whose kernel has
// none (no /dev/snd/seq): Qtractor will not start its MIDI engine, and so play no MIDI track,
// without a sequencer client, though it hands a track's notes to the track's plug-ins through
// its own MIDI manager, not through the sequencer. Every call that takes the sequencer handle
// goes to this sequencer, which has no other client, delivers what is sent to it nowhere and
// never has input; the calls on the info records stay alsa-lib's.
// Load with LD_PRELOAD; not thread-safe beyond what a single client needs: Qtractor opens one
// handle from its main thread.

#include <alsa/asoundlib.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{

constexpr int kClientId = 128;             // the first number the kernel gives a user-space client
constexpr int kQueueId = 0;                // the only queue there is
constexpr unsigned kNoSkew = 0x10000;      // a skew of 1 in the kernel's 16.16 fixed point
constexpr unsigned kDefaultTempo = 500000; // microseconds per beat, 120 beats per minute
constexpr int kDefaultPpq = 96;

// The handle Qtractor gets: never dereferenced by alsa-lib, since every call taking it is here.
struct StandIn
{
    int pollRead = -1; // a pipe that is never written: input never becomes ready
    int pollWrite = -1;
    int nextPort = 0;
};

StandIn standIn;

snd_seq_t* handleOf(StandIn& sequencer)
{
    return reinterpret_cast<snd_seq_t*>(&sequencer);
}

} // namespace

extern "C"
{

    int snd_seq_open(snd_seq_t** handle, const char*, int, int)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return -errno;
        standIn = StandIn{fds[0], fds[1], 0};
        *handle = handleOf(standIn);
        return 0;
    }

    int snd_seq_close(snd_seq_t*)
    {
        close(standIn.pollRead);
        close(standIn.pollWrite);
        standIn = StandIn{};
        return 0;
    }

    int snd_seq_set_client_name(snd_seq_t*, const char*)
    {
        return 0;
    }

    int snd_seq_client_id(snd_seq_t*)
    {
        return kClientId;
    }

    int snd_seq_poll_descriptors_count(snd_seq_t*, short)
    {
        return 1;
    }

    int snd_seq_poll_descriptors(snd_seq_t*, struct pollfd* pfds, unsigned int space, short events)
    {
        if (space < 1)
            return 0;
        pfds[0] = {standIn.pollRead, static_cast<short>(events & POLLIN), 0};
        return 1;
    }

    int snd_seq_event_input(snd_seq_t*, snd_seq_event_t** ev)
    {
        *ev = nullptr;
        return -EAGAIN;
    }

    int snd_seq_event_input_pending(snd_seq_t*, int)
    {
        return 0;
    }

    int snd_seq_event_output(snd_seq_t*, snd_seq_event_t*)
    {
        return 0; // no event left in the output buffer
    }

    int snd_seq_event_output_direct(snd_seq_t*, snd_seq_event_t*)
    {
        return sizeof(snd_seq_event_t); // the bytes sent
    }

    int snd_seq_drain_output(snd_seq_t*)
    {
        return 0;
    }

    int snd_seq_drop_input(snd_seq_t*)
    {
        return 0;
    }

    int snd_seq_drop_output(snd_seq_t*)
    {
        return 0;
    }

    int snd_seq_remove_events(snd_seq_t*, snd_seq_remove_events_t*)
    {
        return 0;
    }

    int snd_seq_create_simple_port(snd_seq_t*, const char*, unsigned int, unsigned int)
    {
        return standIn.nextPort++;
    }

    int snd_seq_delete_simple_port(snd_seq_t*, int)
    {
        return 0;
    }

    int snd_seq_get_port_info(snd_seq_t*, int port, snd_seq_port_info_t* info)
    {
        snd_seq_port_info_set_client(info, kClientId);
        snd_seq_port_info_set_port(info, port);
        return 0;
    }

    int snd_seq_set_port_info(snd_seq_t*, int, snd_seq_port_info_t*)
    {
        return 0;
    }

    // No other client, so no port of another client, and nothing subscribed to ours.
    int snd_seq_get_any_client_info(snd_seq_t*, int, snd_seq_client_info_t*)
    {
        return -ENOENT;
    }

    int snd_seq_get_any_port_info(snd_seq_t*, int, int, snd_seq_port_info_t*)
    {
        return -ENOENT;
    }

    int snd_seq_query_next_client(snd_seq_t*, snd_seq_client_info_t*)
    {
        return -ENOENT;
    }

    int snd_seq_query_next_port(snd_seq_t*, snd_seq_port_info_t*)
    {
        return -ENOENT;
    }

    int snd_seq_query_port_subscribers(snd_seq_t*, snd_seq_query_subscribe_t*)
    {
        return -ENOENT;
    }

    int snd_seq_subscribe_port(snd_seq_t*, snd_seq_port_subscribe_t*)
    {
        return -ENOENT;
    }

    int snd_seq_unsubscribe_port(snd_seq_t*, snd_seq_port_subscribe_t*)
    {
        return -ENOENT;
    }

    int snd_seq_alloc_queue(snd_seq_t*)
    {
        return kQueueId;
    }

    int snd_seq_free_queue(snd_seq_t*, int)
    {
        return 0;
    }

    int snd_seq_control_queue(snd_seq_t*, int, int, int, snd_seq_event_t*)
    {
        return 0;
    }

    int snd_seq_set_queue_timer(snd_seq_t*, int, snd_seq_queue_timer_t*)
    {
        return 0;
    }

    int snd_seq_set_queue_tempo(snd_seq_t*, int, snd_seq_queue_tempo_t*)
    {
        return 0;
    }

    int snd_seq_get_queue_tempo(snd_seq_t*, int, snd_seq_queue_tempo_t* tempo)
    {
        snd_seq_queue_tempo_set_tempo(tempo, kDefaultTempo);
        snd_seq_queue_tempo_set_ppq(tempo, kDefaultPpq);
        snd_seq_queue_tempo_set_skew(tempo, kNoSkew);
        snd_seq_queue_tempo_set_skew_base(tempo, kNoSkew);
        return 0;
    }

    // A queue that is not running: its tick stays 0, the record's value as Qtractor allocates it.
    int snd_seq_get_queue_status(snd_seq_t*, int, snd_seq_queue_status_t*)
    {
        return 0;
    }

} // extern "C"
