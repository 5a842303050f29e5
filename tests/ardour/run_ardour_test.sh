#!/usr/bin/env bash
# Ardour, a VST 2.4 host we did not write, scans the built Quelbor, plays notes through it in a
# headless session and exports the result, which check_export then measures.
# Usage: run_ardour_test.sh <Quelbor.so> <check_export> <work folder> <ardour7-lua> <ardour-vst-scanner>
# Everything Ardour writes stays in the work folder; exits 77 (skipped) when Ardour is missing.
set -euo pipefail
ulimit -c 0 # an aborted Ardour leaves no core file behind

module=$1 checker=$2 work=$3 ardour_lua=$4 vst_scanner=$5
here=$(cd "$(dirname "$0")" && pwd)
readonly startup_retries=3 ardour_timeout=300s
readonly abort_status=134 # 128 + SIGABRT

fail() {
    echo "FAILED: $*"
    exit 1
}

for program in "$ardour_lua" "$vst_scanner"; do
    if [ ! -x "$program" ]; then
        echo "SKIPPED: Ardour 7 was not found when the build was configured" \
            "(ardour7-lua: '$ardour_lua', ardour-vst-scanner: '$vst_scanner');" \
            "install the Debian package ardour and configure again."
        exit 77
    fi
done

# A private home: Ardour keeps its configuration, plug-in caches and recent-session list there.
rm -rf "$work"
mkdir -p "$work/home" "$work/vst" "$work/tmp"
export HOME=$work/home TMPDIR=$work/tmp
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export LXVST_PATH=$work/vst
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export"
cp "$here/quelbor_test_notes.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
cp "$here/float_wav.preset" "$XDG_CONFIG_HOME/ardour7/export/"
export_preset=$(sed -n 's/.*<ExportPreset id="\([^"]*\)".*/\1/p' "$here/float_wav.preset")

# Ardour ignores a scan cache written in the same second as the plug-in file, so the private
# copy is dated a minute back.
cp "$module" "$work/vst/Quelbor.so"
touch -d '1 minute ago' "$work/vst/Quelbor.so"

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
# believes taken ("Port already exists"); only that abort is retried.
play_and_export() {
    local attempt status log=$work/ardour.log
    for ((attempt = 1; ; attempt++)); do
        echo "== Play and export: $(basename "$ardour_lua")"
        rm -rf "$work/session" "$work/export"
        status=0
        timeout "$ardour_timeout" "$ardour_lua" "$here/play_and_export.lua" \
            "$work/session" "$work/export" "$export_preset" >"$log" 2>&1 || status=$?
        cat "$log"
        [ "$status" -eq 0 ] && return 0
        if [ "$status" -ne "$abort_status" ] || ! grep -q "Port already exists" "$log"; then
            fail "ardour7-lua exited with status $status"
        fi
        [ "$attempt" -le "$startup_retries" ] ||
            fail "Ardour aborted at start-up $attempt times in a row (Port already exists)"
        echo "NOTE: Ardour aborted at start-up (Port already exists);" \
            "retry $attempt of $startup_retries"
    done
}

scan
play_and_export
echo "== Check the exported file"
"$checker" "$here/quelbor_test_notes.lua" "$work/export/quelbor.wav"
