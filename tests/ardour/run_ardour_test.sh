#!/usr/bin/env bash
# Ardour, a VST 2.4 and LV2 host we did not write, scans the built Quelbor, plays notes through it
# in a headless session and exports the result, which check_export then measures: the VST module
# first, then the LV2 bundle, then the VST3 bundle. (The files differ: a voice's phase counts every frame the host
# rendered before the note, and Ardour runs each format for its own number of frames first.)
# Usage: run_ardour_test.sh <Quelbor.so> <Quelbor.lv2> <LV2 core bundle> <check_export>
#            <work folder> <ardour7-lua> <ardour-vst-scanner>
#            <Quelbor.vst3> <ardour-vst3-scanner> <VST3 class id, 32 hex digits>
# Everything Ardour writes stays in the work folder; exits 77 (skipped) when Ardour is missing.
set -euo pipefail
ulimit -c 0 # an aborted Ardour leaves no core file behind

module=$1 bundle=$2 lv2_core=$3 checker=$4 work=$5 ardour_lua=$6 vst_scanner=$7
vst3_bundle=$8 vst3_scanner=$9 vst3_class_id=${10}
here=$(cd "$(dirname "$0")" && pwd)
readonly startup_retries=3 ardour_timeout=300s
readonly abort_status=134 segfault_status=139 # 128 + SIGABRT, 128 + SIGSEGV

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

# A private home: Ardour keeps its configuration, plug-in caches and recent-session list there.
rm -rf "$work"
mkdir -p "$work/home" "$work/vst" "$work/lv2" "$work/tmp"
export HOME=$work/home TMPDIR=$work/tmp
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
# Plug-in folders of the test's own: Ardour finds the built plug-ins and no installed copy. LV2's
# core description names the plug-in classes, Instrument among them.
export LXVST_PATH=$work/vst LV2_PATH=$work/lv2
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export"
cp "$here/quelbor_test_notes.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
cp "$here/float_wav.preset" "$XDG_CONFIG_HOME/ardour7/export/"
export_preset=$(sed -n 's/.*<ExportPreset id="\([^"]*\)".*/\1/p' "$here/float_wav.preset")

# Ardour ignores a scan cache written in the same second as the plug-in file, so the private
# copy is dated a minute back.
cp "$module" "$work/vst/Quelbor.so"
touch -d '1 minute ago' "$work/vst/Quelbor.so"
cp -r "$bundle" "$work/lv2/Quelbor.lv2"
ln -s "$lv2_core" "$work/lv2/core.lv2"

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
    LD_LIBRARY_PATH=$(dirname "$vst_scanner") timeout 60s "$vst_scanner" -f "$work/vst/Quelbor.so" ||
        fail "the scanner could not load Quelbor.so"
    scanned=$(cat "$XDG_CACHE_HOME"/ardour7/vst/*.v2i) || fail "the scanner wrote no cache"
    echo "$scanned"
    expect_scanned name Quelbor
    expect_scanned id "$(four_char_code QLBR)"
    expect_scanned category Instrument
    expect_scanned is_instrument 1
    expect_scanned n_midi_inputs 1
    expect_scanned n_outputs 2
}

# Ardour 7.3 run headless now and then aborts while it sets up the session, on a port name it
# believes taken ("Port already exists"); only that abort is retried. With an LV2 instrument it
# also crashes, about one run in four, when it tears the session down after the export (a double
# free or a bad pointer in its allocator, or a segmentation fault): its own LV2 instrument, ACE
# Reasonable Synth, does the same. A run that ends so after the script said "exported" has
# written its file, which the checker then reads to the last frame. Plays the plug-in of `format`
# (LXVST or LV2) into $work/export-<format>/quelbor.wav.
play_and_export() {
    local format=$1 attempt status
    log=$work/ardour-$format.log
    for ((attempt = 1; ; attempt++)); do
        echo "== Play and export, $format: $(basename "$ardour_lua")"
        rm -rf "$work/session" "$work/export-$format"
        status=0
        timeout "$ardour_timeout" "$ardour_lua" "$here/play_and_export.lua" \
            "$work/session" "$work/export-$format" "$export_preset" "$format" >"$log" 2>&1 ||
            status=$?
        cat "$log"
        [ "$status" -eq 0 ] && return 0
        if { [ "$status" -eq "$abort_status" ] || [ "$status" -eq "$segfault_status" ]; } &&
            grep -q "^exported$" "$log"; then
            echo "NOTE: Ardour crashed (status $status) closing the session after the export"
            return 0
        fi
        if [ "$status" -ne "$abort_status" ] || ! grep -q "Port already exists" "$log"; then
            fail "ardour7-lua exited with status $status"
        fi
        [ "$attempt" -le "$startup_retries" ] ||
            fail "Ardour aborted at start-up $attempt times in a row (Port already exists)"
        echo "NOTE: Ardour aborted at start-up (Port already exists);" \
            "retry $attempt of $startup_retries"
    done
}

# What Ardour's plug-in list says of the LV2 build, which Ardour reads through lilv: what the
# scanner's cache says of the VST module.
expect_listed() {
    grep -q "^listed: name=Quelbor unique_id=$1 category=Instrument Plugin is_instrument=true" \
        "$log" || fail "Ardour lists the LV2 build otherwise"
    grep -q "^listed: .* midi_inputs=1 audio_inputs=0 audio_outputs=2$" "$log" ||
        fail "Ardour lists the LV2 build with other ports"
}

# The VST3 bundle, in a VST3 path of its own, dated back as the VST module is.
export VST3_PATH=$work/vst3
mkdir -p "$VST3_PATH"
cp -r "$vst3_bundle" "$VST3_PATH/Quelbor.vst3"
find "$VST3_PATH/Quelbor.vst3" -exec touch -d '1 minute ago' {} +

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

scan
play_and_export LXVST
echo "== Check the file exported through the VST module"
"$checker" "$here/quelbor_test_notes.lua" "$work/export-LXVST/quelbor.wav"
play_and_export LV2
# The URI is the one the bundle's manifest names.
expect_listed "$(sed -n 's/^<\(.*\)>$/\1/p' "$bundle/manifest.ttl")"
echo "== Check the file exported through the LV2 build"
"$checker" "$here/quelbor_test_notes.lua" "$work/export-LV2/quelbor.wav"
scan_vst3
play_and_export VST3
grep -q "^listed: name=Quelbor unique_id=$vst3_class_id category=Instrument|Synth is_instrument=true midi_inputs=1 audio_inputs=0 audio_outputs=2$" "$log" ||
    fail "Ardour lists the VST3 build otherwise"
echo "== Check the file exported through the VST3 build"
"$checker" "$here/quelbor_test_notes.lua" "$work/export-VST3/quelbor.wav"
