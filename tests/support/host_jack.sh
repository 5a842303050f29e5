# shellcheck shell=bash
# shellcheck disable=SC2154 # the variables the sourcing script sets, as said below
# A JACK server of the test's own on the dummy driver, its transport, and jack_capture recording a
# host's outputs while the transport rolls, for the scripts that drive a JACK host. Sourced after
# host_processes.sh; the sourcing script sets the programs `jackd`, `jack_transport` and
# `jack_capture`, the server's `rate` and `block`, `work` (where the server's log goes),
# `start_timeout_steps`, `record_timeout_steps` and `closing_steps`, and for each recording
# `recording` (its file), `capture_log` and `recorded_frames` (the frames a complete recording
# holds).

# The processes of a run: the server, the recorder, and the host, which the sourcing script
# starts, keeping its id in host_pid.
jackd_pid='' capture_pid='' host_pid=''

# JACK's clients, jack_capture and jack_transport among them, reach the server of this name, and
# none starts a server of its own when it finds none. The name is the work folder's, the same in
# every run of this test in this build, so that a server left in JACK's registry by a run that
# was killed is replaced by the next run's rather than kept beside it.
#   use_jack_server_of work host
use_jack_server_of() {
    JACK_DEFAULT_SERVER=quelbor-$2-$(cksum <<<"$1" | cut -d ' ' -f 1)
    export JACK_DEFAULT_SERVER JACK_NO_START_SERVER=1
}

transport() {
    printf '%s\nquit\n' "$1" | "$jack_transport" >/dev/null
}

jack_server_up() {
    transport "locate 0" 2>/dev/null
}

# True while a server answers, its transport left alone: it may be another test's.
jack_server_answers() {
    printf 'quit\n' | "$jack_transport" >/dev/null 2>&1
}

# A client is dropped only after 5 s without an answer (-t), so that a loaded machine makes it
# late rather than gone. JACK's default, asynchronous mode, not the synchronous one: after a
# client's crash a synchronous server takes over a minute to end on SIGTERM, and one ended by
# SIGKILL leaves its entry in JACK's registry of servers, which holds eight. The dummy driver's
# cycles keep the wall clock's pace.
start_jack_server() {
    launch_jack_server "$JACK_DEFAULT_SERVER"
    wait_for "$jackd_pid" "$start_timeout_steps" "the JACK server" jack_server_up && return 0
    grep -q 'Too many servers already active' "$work/jackd.log" ||
        fail "jackd ended at start-up: $(cat "$work/jackd.log")"
    free_dead_jack_entries
    launch_jack_server "$JACK_DEFAULT_SERVER"
    wait_for "$jackd_pid" "$start_timeout_steps" "the JACK server" jack_server_up ||
        fail "jackd ended at start-up, after freeing the entries of dead servers: $(cat "$work/jackd.log")"
}

#   launch_jack_server name
launch_jack_server() {
    "$jackd" -n "$1" --no-realtime -t 5000 -d dummy -r "$rate" -p "$block" -C 0 -P 2 \
        >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
}

# JACK frees a registry entry only for a server of the same name, so the entries of servers
# killed under other names (other build folders, another clone) can fill all eight for good.
# Each entry of this user's test servers is freed by a server of its name, started and ended at
# once; a server still running keeps its entry, as it refuses a second of its name.
free_dead_jack_entries() {
    local name
    echo "== JACK's registry of servers is full: freeing the entries of dead test servers"
    for name in $(tr -c '[:print:]' '\n' </dev/shm/jack-shm-registry |
        sed -n "s/^jack-$(id -u):\(quelbor-[a-z]*-[0-9]*\):\$/\1/p"); do
        [ "$name" != "$JACK_DEFAULT_SERVER" ] || continue
        launch_jack_server "$name"
        JACK_DEFAULT_SERVER=$name wait_for "$jackd_pid" "$start_timeout_steps" \
            "the JACK server $name" jack_server_answers || true
        end_process "$jackd_pid" "$closing_steps" || true
    done
}

# True once the recorder waits for the transport; fails if it ended instead.
recorder_waiting() {
    grep -q 'Waiting for JackTransportRolling' "$capture_log" && return 0
    kill -0 "$capture_pid" 2>/dev/null ||
        fail "jack_capture ended at start-up: $(cat "$capture_log")"
    return 1
}

# True once the recorder has ended by itself with the session and a second more; fails if it
# ended with less.
recording_complete() {
    local size
    kill -0 "$capture_pid" 2>/dev/null && return 1
    size=$(stat -c %s "$recording" 2>/dev/null) || size=0
    [ "$size" -ge $((recorded_frames * 2 * 4)) ] ||
        fail "jack_capture ended early: $(cat "$capture_log")"
}

# Starts the recorder on the host's two output ports; returns 1 if the host ends before the
# recorder waits for the transport. The recorder stops itself after `recorded_frames` (-d), on
# the frame, not when the script's polling sees the recording complete: on a loaded machine that
# came late, past the song's end, where a host may sound what is not Quelbor's.
#   start_recorder port port
start_recorder() {
    local seconds
    seconds=$(awk -v f="$recorded_frames" -v r="$rate" 'BEGIN { printf "%.6f", f / r }')
    "$jack_capture" -jt -ns -dc -d "$seconds" -p "$1" -p "$2" "$recording" >"$capture_log" 2>&1 &
    capture_pid=$!
    wait_for "$host_pid" "$start_timeout_steps" "jack_capture" recorder_waiting
}

# Rolls the transport from the first frame; returns 1 if the host ends before the recording is
# complete.
roll_and_record() {
    transport play || fail "jack_transport cannot roll the transport"
    wait_for "$host_pid" "$record_timeout_steps" "the recording" recording_complete
}

# Once the transport has stopped, the recorder finishes its file and ends.
finish_recording() {
    local i status=0
    for ((i = 0; i < start_timeout_steps; i++)); do
        kill -0 "$capture_pid" 2>/dev/null || break
        sleep "$step"
    done
    wait "$capture_pid" || status=$?
    capture_pid=''
    [ "$status" -eq 0 ] || fail "jack_capture exited with status $status: $(cat "$capture_log")"
}

# Ends the processes of one run: the recorder, the host and the JACK server, each after
# `closing_steps` steps of SIGTERM, and notes a server that only SIGKILL ended.
end_run() {
    local status=0
    end_process "$capture_pid" "$closing_steps" || true
    end_process "$host_pid" "$closing_steps" || true
    end_process "$jackd_pid" "$closing_steps" || status=$?
    [ "$status" -ne $((128 + 9)) ] || echo "NOTE: jackd did not end on SIGTERM; SIGKILL ended it"
    capture_pid='' host_pid='' jackd_pid=''
}

# The host ended before the recording was complete: its output `log` is shown, the run's other
# processes are ended, and its exit status is returned; ending without an error fails here.
#   ended_before_recording host log
ended_before_recording() {
    local host=$1 log=$2 status=0
    wait "$host_pid" || status=$?
    host_pid=''
    cat "$log"
    end_run
    [ "$status" -ne 0 ] || fail "$host exited with status 0 before the recording was complete"
    return "$status"
}

# Ends the host once the recording is complete: how it ends then is noted, and fails the test
# only if it crashed inside Quelbor.so.
#   close_host host log
close_host() {
    local host=$1 log=$2 status=0
    end_process "$host_pid" "$closing_steps" || status=$?
    host_pid=''
    cat "$log"
    case "$status" in
    0 | $((128 + 15))) ;;
    $((128 + 9)))
        echo "NOTE: $host was still closing $closing_steps steps after SIGTERM; SIGKILL ended it"
        ;;
    *)
        echo "NOTE: $host ended with status $status after the recording was complete"
        if host_crashed "$status" && crashed_in_library "$log" Quelbor.so; then
            fail "$host crashed (status $status) inside Quelbor.so after the recording"
        fi
        ;;
    esac
}
