#!/usr/bin/env bash
# Ardour, a VST 2.4, LV2 and VST3 host we did not write, scans the built Quelbor, plays notes
# through it in a headless session and exports the result, which quelbor-render --check-host
# then judges against the same notes as a MIDI file (check_export, support/host_check.sh): the
# VST module first, then the LV2 bundle, then the VST3 bundle. (The files differ: a voice's phase
# counts every frame the host rendered before the note, and Ardour runs each format for its own
# number of frames first.)
# Usage: run_ardour_test.sh <Quelbor.so> <Quelbor.lv2> <LV2 core bundle> <check_export>
#            <work folder> <ardour7-lua> <ardour-vst-scanner>
#            <Quelbor.vst3> <ardour-vst3-scanner> <VST3 class id, 32 hex digits>
# Everything Ardour writes stays in the work folder; exits 77 (skipped) when Ardour is missing.
# QUELBOR_CRASH_BACKTRACE names the crash reporter preloaded into Ardour (tests/support).
#
# What is retried. Ardour 7.3 crashes on its own, with an LV2 or VST3 instrument (never seen with
# the VST module): run one after another, its own LV2 synthesizer (ACE Reasonable Synth) aborted
# with heap corruption in 7 of 12 runs of this script, Quelbor's bundle in 2 of 12, all after the
# export; beside a parallel test run the abort came before the export ("munmap_chunk(): invalid
# pointer", status 134) and failed this test in 2 of 4 runs of the normal build's tests. The crash
# backtraces put both in Ardour's exporter freeing what it built (ExportGraphBuilder::reset,
# PortExportChannel's destructor). It also aborts at start-up, on a port name it believes taken
# ("Port already exists"): in 1 of 81 runs on a quiet machine, in 21 of 141 on a loaded one, and in
# bursts, once 4 runs in a row. So a crash of Ardour's (a signal, with no frame of its crash
# backtrace in Quelbor.so) is taken thus: after the export, the file is written and is checked as
# usual; before it, Ardour runs again, at most 5 more times for each plug-in, each retry printed
# with its status and last lines, and their count printed at the end. Never retried, each a failure:
# a crash with a frame in Quelbor.so, a crash without a backtrace to tell whose it is, any other
# exit status, a missing export after the retries, a wrong export. The test runs alone (RUN_SERIAL),
# since the load of other tests is what moved the crash earlier.
set -euo pipefail
ulimit -c 0 # an aborted Ardour leaves no core file behind

module=$1 bundle=$2 lv2_core=$3 checker=$4 work=$5 ardour_lua=$6 vst_scanner=$7
vst3_bundle=$8 vst3_scanner=$9 vst3_class_id=${10}
here=$(cd "$(dirname "$0")" && pwd)
readonly crash_retries=5 ardour_timeout=300s
# shellcheck source=tests/support/host_crash.sh
source "$here/../support/host_crash.sh"
# shellcheck source=tests/support/host_check.sh
source "$here/../support/host_check.sh"
# shellcheck source=tests/support/plain_path.sh
source "$here/../support/plain_path.sh"

fail() {
    echo "FAILED: $*"
    exit 1
}

for program in "$ardour_lua" "$vst_scanner" "$vst3_scanner"; do
    if [ ! -x "$program" ]; then
        echo "SKIPPED: Ardour 7 was not found when the build was configured" \
            "(ardour7-lua: '$ardour_lua', ardour-vst-scanner: '$vst_scanner'," \
            "ardour-vst3-scanner: '$vst3_scanner');" \
            "install the Debian package ardour and configure again."
        exit 77
    fi
done

# Without the reporter no crash could be told from a fault of the plug-in's.
[ -f "${QUELBOR_CRASH_BACKTRACE:-}" ] ||
    fail "QUELBOR_CRASH_BACKTRACE names no crash reporter: '${QUELBOR_CRASH_BACKTRACE:-}'"

# A private home: Ardour keeps its configuration, plug-in caches and recent-session list there.
rm -rf "$work"
mkdir -p "$work/home" "$work/vst" "$work/lv2" "$work/tmp"
# What Ardour is handed on its command line and in LD_PRELOAD, which splits at spaces, lies in the
# work folder and is named through a plain path to it (plain_path.sh). Its plug-in folders are
# named by their own path: Ardour looks a plug-in's scan up by the plug-in's real path.
plain_work=$(plain_link "$work")
trap 'remove_plain_link "$plain_work"' EXIT
cp "$here/play_and_export.lua" "$QUELBOR_CRASH_BACKTRACE" "$work/"
crash_backtrace=$plain_work/$(basename "$QUELBOR_CRASH_BACKTRACE")
export HOME=$work/home TMPDIR=$work/tmp
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
# Plug-in folders of the test's own: Ardour finds the built plug-ins and no installed copy. LV2's
# core description names the plug-in classes, Instrument among them.
export LXVST_PATH=$work/vst LV2_PATH=$work/lv2 VST3_PATH=$work/vst3
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export"
cp "$here/quelbor_test_notes.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
cp "$here/float_wav.preset" "$XDG_CONFIG_HOME/ardour7/export/"
export_preset=$(sed -n 's/.*<ExportPreset id="\([^"]*\)".*/\1/p' "$here/float_wav.preset")

# Ardour ignores a scan cache written in the same second as the plug-in file, so the private
# copies of the VST module and the VST3 bundle are dated a minute back.
cp "$module" "$work/vst/Quelbor.so"
touch -d '1 minute ago' "$work/vst/Quelbor.so"
cp -r "$bundle" "$work/lv2/Quelbor.lv2"
ln -s "$lv2_core" "$work/lv2/core.lv2"
mkdir -p "$VST3_PATH"
cp -r "$vst3_bundle" "$VST3_PATH/Quelbor.vst3"
find "$VST3_PATH/Quelbor.vst3" -exec touch -d '1 minute ago' {} +

four_char_code() {
    local code=0 i
    for ((i = 0; i < 4; i++)); do
        code=$((code << 8 | $(printf '%d' "'${1:i:1}")))
    done
    echo "$code"
}

# Checks one attribute of the plug-in record the scanner cached.
expect_scanned() {
    grep -q " $1=\"$2\"" <<<"$scanned" || fail "scan: expected $1=\"$2\""
}

scan() {
    echo "== Scan: $(basename "$vst_scanner")"
    LD_LIBRARY_PATH=$(dirname "$vst_scanner") timeout 60s "$vst_scanner" -f \
        "$work/vst/Quelbor.so" || fail "the scanner could not load Quelbor.so"
    scanned=$(cat "$XDG_CACHE_HOME"/ardour7/vst/*.v2i) || fail "the scanner wrote no cache"
    echo "$scanned"
    expect_scanned name Quelbor
    expect_scanned id "$(four_char_code QLBR)"
    expect_scanned category Instrument
    expect_scanned is_instrument 1
    expect_scanned n_midi_inputs 1
    expect_scanned n_outputs 2
}

# Ardour's VST3 scanner indexes the bundle into the cache Ardour's plug-in list is read from.
scan_vst3() {
    echo "== Scan: $(basename "$vst3_scanner")"
    LD_LIBRARY_PATH=$(dirname "$vst3_scanner") timeout 60s "$vst3_scanner" -f \
        "$VST3_PATH/Quelbor.vst3" || fail "the VST3 scanner could not load Quelbor.vst3"
    scanned=$(cat "$XDG_CACHE_HOME"/ardour7/vst/*.v3i) || fail "the VST3 scanner wrote no cache"
    echo "$scanned"
    expect_scanned uid "$vst3_class_id"
    expect_scanned name Quelbor
    expect_scanned category "Instrument|Synth"
    expect_scanned n_inputs 0
    expect_scanned n_outputs 2
    expect_scanned n_midi_inputs 1
}

# One Ardour run playing the plug-in of `format` (LXVST, LV2 or VST3) into
# $work/export-<format>/quelbor.wav: returns 0 once the file is exported, a crash of Ardour's own
# after the export noted, and Ardour's exit status otherwise.
export_once() {
    local format=$1 status=0
    echo "== Play and export, $format: $(basename "$ardour_lua")"
    rm -rf "$work/session" "$work/export-$format"
    timeout "$ardour_timeout" env LD_PRELOAD="$crash_backtrace" "$ardour_lua" \
        "$plain_work/play_and_export.lua" "$plain_work/session" "$plain_work/export-$format" \
        "$export_preset" "$format" >"$log" 2>&1 || status=$?
    cat "$log"
    [ "$status" -eq 0 ] && return 0
    grep -q "^exported$" "$log" || return "$status"
    expect_crash_of_its_own Ardour "$status" "$log" "after the export"
    echo "NOTE: Ardour crashed (status $status) closing the session after the export"
}

# Plays the plug-in of `format`, running Ardour again after a crash of its own before the export,
# as the header says.
play_and_export() {
    log=$work/ardour-$1.log
    retry_host_crashes Ardour "$crash_retries" "before the export" "$log" export_once "$1"
}
trap 'remove_plain_link "$plain_work"
    echo "== Ardour runs retried after a crash of its own before the export:" \
        "$host_crashes_retried"' EXIT

# What Ardour's plug-in list, in the log of the last run, says of the plug-in of `format`: an
# instrument of `unique_id` and `category` with one MIDI input and two audio outputs, as the
# scanners' caches say of the VST module and the VST3 bundle.
#   expect_listed format unique_id category
expect_listed() {
    grep -qxF "listed: name=Quelbor unique_id=$2 category=$3 is_instrument=true midi_inputs=1 \
audio_inputs=0 audio_outputs=2" "$log" || fail "Ardour lists the $1 build otherwise"
}

# The export of `format` judged, as the page's row `name` of Ardour, at the block size Ardour
# processed the session in: the session's 6 s from its first frame, each note on its frame.
#   judge_export format name
judge_export() {
    local block
    block=$(sed -n 's/^block size: //p' "$log")
    echo "== Check the file exported through the $2 build"
    check_host "$checker" "$here/quelbor_test_notes.lua" "$work/export-$1/quelbor.wav" "$block" \
        "Ardour $(package_version ardour)" "$2" export frames
    grep -q "^recording: 2 channels, 44100 Hz, 32-bit float, 264600 frames " <<<"$host_report" ||
        fail "the $2 export is not the session's 6 s in two channels of 32-bit floats"
}

scan
play_and_export LXVST
judge_export LXVST "VST 2.4"
play_and_export LV2
# The URI is the one the bundle's manifest names.
expect_listed LV2 "$(sed -n 's/^<\(.*\)>$/\1/p' "$bundle/manifest.ttl")" "Instrument Plugin"
judge_export LV2 LV2
scan_vst3
play_and_export VST3
expect_listed VST3 "$vst3_class_id" "Instrument|Synth"
judge_export VST3 VST3
