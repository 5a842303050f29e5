#!/usr/bin/env bash
# Qtractor, a host we did not write, plays each built format of Quelbor: its scanner
# (qtractor_plugin_scan) reads the plug-in where it scans that format, then Qtractor opens a
# session this script writes, one MIDI track holding a clip of the Ardour test's notes and the
# plug-in, and plays it when JACK's transport rolls, while jack_capture records the master bus's
# two outputs; quelbor-render --check-host then judges the recording against the clip, as it
# judges Ardour's export (check_export, support/host_check.sh).
# Everything runs headless and private: an X server of its own (Xvfb), a JACK server of its own
# name on the dummy driver at 44100 Hz, a home folder and plug-in folders in the work folder.
# The kernel here may have no ALSA sequencer, without which Qtractor starts no MIDI engine and
# plays no MIDI track, though it hands a track's notes to the track's plug-ins itself: the
# sequencer stand-in (sequencer_stand_in.cpp) is preloaded into Qtractor, and into nothing else.
# Every process the script starts is ended by its id when the script ends, however it ends.
#
# What is retried. Qtractor is run again, at most 3 more times for each plug-in, when it crashes
# (a signal, with no frame of its crash backtrace in Quelbor.so) before the recording is complete;
# each retry is printed with the crash's status and Qtractor's last lines, and their count is
# printed at the end. A crash after the recording is complete is noted, and the recording checked.
# Never retried, each a failure: a crash with a frame in Quelbor.so, a crash without a backtrace
# to tell whose it is, Qtractor ending otherwise, a wrong scan, a wrong or missing recording.
# Why: a crash of Qtractor's own says nothing of the plug-in, and Qtractor runs here in ways its
# authors do not test (headless, its MIDI engine on a stand-in sequencer, beside other loads);
# Ardour, the other real host, does crash on its own on this machine. Qtractor itself did not in
# more than 40 sessions played here one after another, so a retry stays rare and is shown.
#
# Usage: run_qtractor_test.sh <work folder> <quelbor_test_notes.lua> <check_export> <write_clip>
#            <sequencer stand-in> <LV2 core bundle> <qtractor> <qtractor_plugin_scan> <Xvfb>
#            <jackd> <jack_capture> <jack_transport> FORMAT=plug-in...
# FORMAT is VST2 (the module), LV2 (the bundle) or CLAP (the .clap file). Exits 77 (skipped)
# when a program is missing. QUELBOR_CRASH_BACKTRACE names the crash reporter (tests/support).
set -euo pipefail
ulimit -c 0 # a crashed Qtractor leaves no core file behind

work=$1 notes=$2 checker=$3 write_clip=$4 stand_in=$5 lv2_core=$6
qtractor=$7 plugin_scan=$8 xvfb=$9 jackd=${10} jack_capture=${11} jack_transport=${12}
shift 12
plugins=("$@")
here=$(cd "$(dirname "$0")" && pwd)
# One tick a frame at 44100 frames per second (write_clip.cpp), so every note has its own frame.
readonly rate=44100 block=1024 ticks_per_beat=3528 tempo=750
readonly session_frames=$((6 * rate))
# The recording is stopped one second after the session's end, leaving room for the blocks by
# which Qtractor starts after the recorder.
readonly recorded_frames=$((session_frames + rate))
readonly crash_retries=3 step=0.1 start_timeout_steps=600 record_timeout_steps=1200
readonly closing_steps=50 # Qtractor's time to close its session after SIGTERM, 5 s
# shellcheck source=tests/support/host_crash.sh
source "$here/../support/host_crash.sh"
# shellcheck source=tests/support/host_check.sh
source "$here/../support/host_check.sh"
# shellcheck source=tests/support/host_processes.sh
source "$here/../support/host_processes.sh"
# shellcheck source=tests/support/host_jack.sh
source "$here/../support/host_jack.sh"
# shellcheck source=tests/support/plain_path.sh
source "$here/../support/plain_path.sh"

fail() {
    echo "FAILED: $*"
    exit 1
}

for program in "$qtractor" "$plugin_scan" "$xvfb" "$jackd" "$jack_capture" "$jack_transport"; do
    if [ ! -x "$program" ]; then
        echo "SKIPPED: '$program' was not found when the build was configured; install the" \
            "Debian packages qtractor, xvfb, jackd2 and jack-capture and configure again."
        exit 77
    fi
done
if [ ! -f "$stand_in" ]; then
    echo "SKIPPED: the sequencer stand-in was not built (no alsa-lib declarations when the" \
        "build was configured); install the Debian package libasound2-dev and configure again."
    exit 77
fi
# Without the reporter no crash could be told from a fault of the plug-in's.
[ -f "${QUELBOR_CRASH_BACKTRACE:-}" ] ||
    fail "QUELBOR_CRASH_BACKTRACE names no crash reporter: '${QUELBOR_CRASH_BACKTRACE:-}'"

rm -rf "$work"
mkdir -p "$work"
use_jack_server_of "$work" qtractor
# Qtractor sees the work folder through a plain path (plain_path.sh), as do its session file and
# LD_PRELOAD, which take paths as they are: the preloaded libraries are copied there.
work=$(plain_link "$work")
trap 'remove_plain_link "$work"' EXIT
mkdir -p "$work/plugins"
cp "$stand_in" "$QUELBOR_CRASH_BACKTRACE" "$work/"
preloaded=$work/$(basename "$stand_in"):$work/$(basename "$QUELBOR_CRASH_BACKTRACE")
use_own_home "$work"

# The processes of one run (support/host_jack.sh's end_run), then the X server (x_server_pid),
# which all runs share.
trap 'end_run; end_process "$x_server_pid" "$closing_steps" || true
    remove_plain_link "$work"
    echo "== Qtractor runs retried after a crash of its own: $host_crashes_retried"' EXIT
trap 'exit 1' INT TERM

# Qtractor's configuration: its messages logged to a file, where the script sees the session
# open; its standard output and error left to the log rather than taken into its messages, so
# that a crash backtrace reaches the log; no autosave, metronome or plug-in editor; the master
# bus connected to nothing but the recorder.
write_configuration() {
    mkdir -p "$XDG_CONFIG_HOME/rncbc.org"
    cat >"$XDG_CONFIG_HOME/rncbc.org/Qtractor.conf" <<EOF
[AutoSave]
Enabled=false

[Options]
Audio\MasterAutoConnect=false
Display\StdoutCapture=false
Logging\MessagesLog=true
Logging\MessagesLogPath=$work/messages.log
Midi\Metronome=false
Transport\Metronome=false

[Plugins]
OpenEditor=false
EOF
}

# The session: one MIDI track from the MIDI master bus to the audio master bus, holding the clip
# from the session's first frame and the plug-in of Qtractor's `type` found at `filename`.
write_session() {
    local session=$1 type=$2 filename=$3 folder
    folder=$(dirname "$session")
    cat >"$session" <<EOF
<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="quelbor">
 <properties>
  <directory>$folder</directory>
  <sample-rate>$rate</sample-rate>
  <tempo>$tempo</tempo>
  <ticks-per-beat>$ticks_per_beat</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <files>
  <audio-list/>
  <midi-list>
   <file name="notes.mid">notes.mid</file>
  </midi-list>
 </files>
 <devices>
  <audio-engine>
   <audio-control>
    <transport-mode>duplex</transport-mode>
    <timebase>1</timebase>
   </audio-control>
   <audio-bus mode="duplex" name="Master">
    <monitor>0</monitor>
    <channels>2</channels>
    <auto-connect>0</auto-connect>
    <input-gain>1</input-gain>
    <input-panning>0</input-panning>
    <output-gain>1</output-gain>
    <output-panning>0</output-panning>
   </audio-bus>
  </audio-engine>
  <midi-engine>
   <midi-bus mode="duplex" name="Master">
    <monitor>0</monitor>
    <input-gain>1</input-gain>
    <input-panning>0</input-panning>
    <output-gain>1</output-gain>
    <output-panning>0</output-panning>
   </midi-bus>
  </midi-engine>
 </devices>
 <tracks>
  <track name="Quelbor" type="midi">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
    <midi-omni>0</midi-omni>
    <midi-channel>0</midi-channel>
   </properties>
   <state>
    <mute>0</mute>
    <solo>0</solo>
    <record>0</record>
    <monitor>0</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <clips>
    <clip name="notes">
     <properties>
      <name>notes</name>
      <start>0</start>
      <offset>0</offset>
      <length>$session_frames</length>
      <gain>1</gain>
      <panning>0</panning>
     </properties>
     <midi-clip>
      <filename>notes.mid</filename>
      <track-channel>0</track-channel>
     </midi-clip>
    </clip>
   </clips>
   <plugins>
    <plugin type="$type">
     <filename>$filename</filename>
     <index>0</index>
     <label>Quelbor</label>
     <activated>1</activated>
    </plugin>
    <audio-output-bus>0</audio-output-bus>
   </plugins>
  </track>
 </tracks>
</session>
EOF
}

# Checks the scanner's line for the plug-in: type|name|audio in:out|MIDI in:out|... with the
# plug-in's file as the seventh field.
expect_scanned() {
    local type=$1 file=$2 line
    line=$(grep "^$type|" <<<"$scanned") || fail "scan: no $type line"
    IFS='|' read -r -a fields <<<"$line"
    [ "${fields[1]}" = Quelbor ] || fail "scan: named '${fields[1]}', not Quelbor"
    [ "${fields[2]#*:}" = 2 ] || fail "scan: audio inputs:outputs ${fields[2]}, not 2 outputs"
    [ "${fields[3]}" = 1:0 ] || fail "scan: MIDI inputs:outputs ${fields[3]}, not 1:0"
    [ "${fields[6]}" = "$file" ] || fail "scan: file '${fields[6]}', not '$file'"
}

# Qtractor's scanner reads "TYPE:file" lines and writes one line for each plug-in it finds; it
# has no LV2, which Qtractor reads through lilv itself.
scan() {
    local type=$1 file=$2
    echo "== Scan: $(basename "$plugin_scan") $type:$file"
    scanned=$(printf '%s:%s\n' "$type" "$file" | timeout 60s "$plugin_scan") ||
        fail "the scanner exited with status $?"
    echo "$scanned"
    expect_scanned "$type" "$file"
}

session_open() {
    grep -qF "Open session: \"$session\"" "$work/messages.log" 2>/dev/null
}

# One run: a JACK server, Qtractor with the session, the recorder, then the transport rolled from
# the first frame until the recording holds the session and a second more. Returns Qtractor's
# exit status if it ended before the recording was complete.
play_and_record_once() {
    local format=$1 log=$2
    echo "== Play and record, $format: $(basename "$qtractor")"
    start_jack_server
    rm -f "$work/messages.log" "$recording"
    env LD_PRELOAD="$preloaded" "${plugin_path[@]}" \
        "$qtractor" "$session" >"$log" 2>&1 &
    host_pid=$!
    if ! wait_for "$host_pid" "$start_timeout_steps" "Qtractor to open the session" \
        session_open || ! start_recorder Qtractor:Master/out_1 Qtractor:Master/out_2 ||
        ! roll_and_record; then
        ended_before_recording Qtractor "$log"
        return
    fi
    transport stop || fail "jack_transport cannot stop the transport"
    finish_recording
    close_host Qtractor "$log"
    end_run
}

# Plays the plug-in of `format` at `file` (the private copy) into $work/<format>/recording.wav,
# running Qtractor again after a crash of its own, as the header says.
play_and_record() {
    local format=$1 type=$2 filename=$3
    session=$work/$format/quelbor.qtr
    recording=$work/$format/recording.wav
    capture_log=$work/$format/jack_capture.log
    mkdir -p "$work/$format"
    cp "$work/notes.mid" "$work/$format/notes.mid"
    write_session "$session" "$type" "$filename"
    retry_host_crashes Qtractor "$crash_retries" "before the recording was complete" \
        "$work/$format/qtractor.log" play_and_record_once "$format" "$work/$format/qtractor.log"
}

# Each format's plug-in is copied into a folder of its own, which Qtractor is told of through
# that format's environment path and which holds nothing else, so no installed copy is found.
test_format() {
    local format=$1 plugin=$2 folder copy
    folder=$work/plugins/$format
    mkdir -p "$folder"
    cp -r "$plugin" "$folder/"
    copy=$folder/$(basename "$plugin")
    case "$format" in
    VST2)
        plugin_path=(VST2_PATH="$folder")
        scan VST "$copy"
        play_and_record "$format" VST2 "$copy"
        ;;
    CLAP)
        plugin_path=(CLAP_PATH="$folder")
        scan CLAP "$copy"
        play_and_record "$format" CLAP "$copy"
        ;;
    LV2)
        # LV2's core description names the plug-in classes, Instrument among them.
        ln -s "$lv2_core" "$folder/core.lv2"
        plugin_path=(LV2_PATH="$folder")
        play_and_record "$format" LV2 "$(sed -n 's/^<\(.*\)>$/\1/p' "$copy/manifest.ttl")"
        ;;
    *) fail "unknown plug-in format '$format'" ;;
    esac
    echo "== Check the recording of the $format plug-in"
    # The recorder and Qtractor each start on one of JACK's blocks, not always the same one.
    check_host "$checker" "$notes" "$recording" "$block" "Qtractor $(package_version qtractor)" \
        "${format/VST2/VST 2.4}" recording blocks
}

"$write_clip" "$notes" "$work/notes.mid" "$ticks_per_beat" "$tempo"
write_configuration
start_x_server "$xvfb" "$work" "$start_timeout_steps"
for plugin in "${plugins[@]}"; do
    test_format "${plugin%%=*}" "${plugin#*=}"
done
