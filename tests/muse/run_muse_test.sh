#!/usr/bin/env bash
# MusE 4.1, a VST 2.4 and LV2 host we did not write, plays each of those builds of Quelbor: it
# opens a song this script writes (write_song.cpp), a synth track holding the plug-in and a MIDI
# track of the test's notes placed on MusE's grid, and plays it when JACK's transport rolls, while
# jack_capture records MusE's audio output, judged by quelbor-render --check-host (check_export,
# support/host_check.sh). Everything runs headless and private: an X server of its own (Xvfb, for
# MusE has no headless mode), a JACK server of its own name on the dummy driver at 44100 Hz, a
# home folder and plug-in folders in the work folder. On its own audio driver MusE's MIDI thread
# wants a timer, the RTC (/dev/rtc) or the ALSA timer (/dev/snd/timer), which this machine may
# lack; on JACK (-j) it opens neither and plays without one, so no stand-in is needed, and MusE
# saying "Failed to start timer!" fails the test. MusE sees the work folder through a plain path
# (support/plain_path.sh), as does LD_PRELOAD, for which the crash reporter is copied there.
# Every process the script starts is ended by its id when the script ends, however it ends.
#
# What is retried. MusE is run again, at most 3 more times for each plug-in, when it crashes (a
# signal, with no frame of its crash backtrace in Quelbor.so) before the recording is complete
# (support/host_crash.sh). A crash after the recording is complete is noted, and the recording
# checked. Never retried, each a failure: a crash with a frame in Quelbor.so, a crash without a
# backtrace, MusE ending otherwise, a wrong or missing recording.
#
# Usage: run_muse_test.sh <work folder> <quelbor_test_notes.lua> <check_export> <write_song>
#            <LV2 core bundle> <muse> <Xvfb> <jackd> <jack_capture> <jack_transport>
#            FORMAT=plug-in...
# FORMAT is VST2 (the module) or LV2 (the bundle). Exits 77 (skipped) when a program is missing.
# QUELBOR_CRASH_BACKTRACE names the crash reporter (tests/support).
set -euo pipefail
ulimit -c 0 # a crashed MusE leaves no core file behind

work=$1 notes=$2 checker=$3 write_song=$4 lv2_core=$5
muse=$6 xvfb=$7 jackd=$8 jack_capture=$9 jack_transport=${10}
shift 10
plugins=("$@")
here=$(cd "$(dirname "$0")" && pwd)
readonly rate=44100 block=1024
readonly session_frames=$((6 * rate))
# The recorder stops itself one second after the session's end, leaving room for the blocks by
# which MusE starts after the recorder, and so always before the song's end (write_song.cpp, a
# beat after the session): in the block after that end MusE's output carries its denormal
# protection's bias, 1e-18 on every frame (none with the protection off), which the exact check
# rightly hears as a sound.
readonly recorded_frames=$((session_frames + rate))
readonly crash_retries=3 step=0.1 start_timeout_steps=600 record_timeout_steps=1200
readonly closing_steps=50 # MusE's time to close after SIGTERM, 5 s
# shellcheck source=tests/support/host_crash.sh
source "$here/../support/host_crash.sh"
# shellcheck source=tests/support/host_processes.sh
source "$here/../support/host_processes.sh"
# shellcheck source=tests/support/host_jack.sh
source "$here/../support/host_jack.sh"
# shellcheck source=tests/support/plain_path.sh
source "$here/../support/plain_path.sh"
# shellcheck source=tests/support/host_check.sh
source "$here/../support/host_check.sh"

fail() {
    echo "FAILED: $*"
    exit 1
}

for program in "$muse" "$xvfb" "$jackd" "$jack_capture" "$jack_transport"; do
    if [ ! -x "$program" ]; then
        echo "SKIPPED: '$program' was not found when the build was configured; install the" \
            "Debian packages muse, xvfb, jackd2 and jack-capture and configure again."
        exit 77
    fi
done
# Without the reporter no crash could be told from a fault of the plug-in's.
[ -f "${QUELBOR_CRASH_BACKTRACE:-}" ] ||
    fail "QUELBOR_CRASH_BACKTRACE names no crash reporter: '${QUELBOR_CRASH_BACKTRACE:-}'"

rm -rf "$work"
mkdir -p "$work"
use_jack_server_of "$work" muse
work=$(plain_link "$work")
trap 'remove_plain_link "$work"' EXIT
mkdir -p "$work/plugins"
cp "$QUELBOR_CRASH_BACKTRACE" "$work/"
preloaded=$work/$(basename "$QUELBOR_CRASH_BACKTRACE")
use_own_home "$work"

# The processes of one run (support/host_jack.sh's end_run), then the X server (x_server_pid),
# which all runs share.
trap 'end_run; end_process "$x_server_pid" "$closing_steps" || true
    remove_plain_link "$work"
    echo "== MusE runs retried after a crash of its own: $host_crashes_retried"' EXIT
trap 'exit 1' INT TERM

# MusE's configuration: no dialog that holds up its start (the splash screen, the wait for the
# MIDI instruments' initialisation, which never ends here, the warnings about file versions and
# timing), so that MusE reaches its main loop, where the script sees it ready.
write_configuration() {
    mkdir -p "$XDG_CONFIG_HOME/MusE/MusE"
    cat >"$XDG_CONFIG_HOME/MusE/MusE/MusE-seq.cfg" <<'CFG'
<?xml version="1.0"?>
<muse version="3.3">
  <configuration>
    <showSplashScreen>0</showSplashScreen>
    <warnInitPending>0</warnInitPending>
    <midiSendInit>0</midiSendInit>
    <warnIfBadTiming>0</warnIfBadTiming>
    <warnOnFileVersions>0</warnOnFileVersions>
    </configuration>
  </muse>
CFG
}

# True once MusE has loaded the song and runs its main loop, which it says on its standard output
# (line-buffered by stdbuf); fails if it has no timer.
song_open() {
    ! grep -q 'Failed to start timer' "$muse_log" ||
        fail "MusE has no timer: $(cat "$muse_log")"
    grep -q 'Start application loop' "$muse_log"
}

# One run: a JACK server, MusE with the song on JACK (-j, no server of its own: -J), the
# recorder, then the transport rolled from the first frame until the recording holds the session
# and a second more. Returns MusE's exit status if it ended before the recording was complete.
play_and_record_once() {
    local format=$1
    echo "== Play and record, $format: $(basename "$muse")"
    start_jack_server
    rm -f "$recording"
    env LD_PRELOAD="$preloaded" "${plugin_path[@]}" \
        stdbuf -oL "$muse" -j -J "$song" >"$muse_log" 2>&1 &
    host_pid=$!
    if ! wait_for "$host_pid" "$start_timeout_steps" "MusE to open the song" song_open ||
        ! start_recorder "MusE:Out 1-0" "MusE:Out 1-1" || ! roll_and_record; then
        ended_before_recording MusE "$muse_log"
        return
    fi
    transport stop || fail "jack_transport cannot stop the transport"
    finish_recording
    close_host MusE "$muse_log"
    end_run
}

# Each format's plug-in is copied into a folder of its own, which MusE is told of through that
# format's environment path and which holds nothing else, so no installed copy is found.
test_format() {
    local format=$1 plugin=$2 folder copy
    folder=$work/plugins/$format
    mkdir -p "$folder"
    cp -r "$plugin" "$folder/"
    copy=$folder/$(basename "$plugin")
    song=$work/$format/quelbor.med
    recording=$work/$format/recording.wav
    capture_log=$work/$format/jack_capture.log
    muse_log=$work/$format/muse.log
    mkdir -p "$work/$format"
    case "$format" in
    VST2)
        plugin_path=(LXVST_PATH="$folder")
        "$write_song" "$notes" "$song" "$work/$format/notes.lua" VST2
        ;;
    LV2)
        # LV2's core description names the plug-in classes, Instrument among them.
        ln -s "$lv2_core" "$folder/core.lv2"
        plugin_path=(LV2_PATH="$folder")
        "$write_song" "$notes" "$song" "$work/$format/notes.lua" LV2 \
            "$(sed -n 's/^<\(.*\)>$/\1/p' "$copy/manifest.ttl")"
        ;;
    *) fail "unknown plug-in format '$format'" ;;
    esac
    retry_host_crashes MusE "$crash_retries" "before the recording was complete" "$muse_log" \
        play_and_record_once "$format"
    echo "== Check the recording of the $format plug-in"
    # The recorder and MusE each start on one of JACK's blocks, not always the same one.
    check_host "$checker" "$work/$format/notes.lua" "$recording" "$block" \
        "MusE $(package_version muse)" "${format/VST2/VST 2.4}" recording blocks
}

write_configuration
start_x_server "$xvfb" "$work" "$start_timeout_steps"
for plugin in "${plugins[@]}"; do
    test_format "${plugin%%=*}" "${plugin#*=}"
done
