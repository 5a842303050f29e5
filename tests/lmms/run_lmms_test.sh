#!/usr/bin/env bash
# LMMS 1.2, a host we did not write, renders a project of the test's notes through the 32-bit
# Windows build, Quelbor.dll, and check_export measures the render as it measures Ardour's export.
# LMMS hosts VST 2.4 plug-ins only as 32-bit Windows DLLs: its VST instrument (VeSTige) hands the
# DLL to a Wine program of its own, the VST server, which only LMMS's i386 build can load, and
# which runs under 32-bit Wine (wine32, an i386 package). Debian's amd64 lmms has no VST support,
# and its i386 build would replace it, so LMMS's i386 package and its VST server are unpacked with
# dpkg -x into a private tree for each run (downloaded into the build folder with apt-get download
# the first time), beside the i386 libraries they need, which scripts/install-deps.sh test
# installs. Everything runs
# headless and private: `lmms render` needs no window, but the VST server's Wine does need an X
# display (without one LMMS waits for the server's answer for ever at full load), so an X server
# of its own (Xvfb) is started; a home folder and a 32-bit Wine prefix are made in the work folder.
# LMMS sees the work folder through a plain path (support/plain_path.sh), and its tree is unpacked
# beside that link, in the link's own folder: LMMS finds its VST server from its own file's real
# path. Every process the
# script starts is ended by its id when the script ends, however it ends.
#
# LMMS plays the notes placed on its grid and clear of its own faults (write_project.cpp), judged
# by quelbor-render --check-host (support/host_check.sh): every note on its frame, the render
# starting at the song's first frame. A second render shows one of those faults: the same notes
# with every note-off on the first frame of one of the 256-frame periods LMMS renders in. LMMS
# sends some of those a whole period late, a different number each time, and the check must say
# so and find nothing else wrong; a render in which LMMS sent them all on time passes too, so the
# row documents LMMS without failing when it behaves.
#
# What is retried. The render is run again, at most 3 more times, when LMMS crashes (a signal)
# before writing it and Wine reported no unhandled exception: the DLL runs in the VST server, not
# in LMMS, so a crash of LMMS itself is its own. Each retry is printed with LMMS's last lines, and
# their count at the end (support/host_crash.sh). Never retried, each a failure: an unhandled
# exception in the VST server, where the DLL runs (Wine says so in LMMS's log, and LMMS would
# render silence), LMMS ending otherwise without the render, a render past its time limit, a
# wrong render. The crash reporter of the other host tests is not preloaded: LMMS is a 32-bit
# program, and the DLL is not in it.
#
# Usage: run_lmms_test.sh <work folder> <quelbor_test_notes.lua> <check_export> <write_project>
#            <Quelbor.dll> <LMMS packages folder> <Xvfb>
# Exits 77 (skipped) when a program or library is missing.
set -euo pipefail
ulimit -c 0 # a crashed LMMS leaves no core file behind

work=$1 notes=$2 checker=$3 write_project=$4 dll=$5 debs=$6 xvfb=$7
here=$(cd "$(dirname "$0")" && pwd)
readonly rate=44100 period=256 crash_retries=3 render_seconds=120
readonly step=0.1 start_timeout_steps=600 closing_steps=50
# shellcheck source=tests/support/host_crash.sh
source "$here/../support/host_crash.sh"
# shellcheck source=tests/support/host_processes.sh
source "$here/../support/host_processes.sh"
# shellcheck source=tests/support/plain_path.sh
source "$here/../support/plain_path.sh"
# shellcheck source=tests/support/host_check.sh
source "$here/../support/host_check.sh"

fail() {
    echo "FAILED: $*"
    exit 1
}

skip() {
    echo "SKIPPED: $*"
    exit 77
}

[ -x "$xvfb" ] || skip "'$xvfb' was not found when the build was configured; install the" \
    "Debian package xvfb and configure again."
[ -x /usr/lib/wine/wine ] || skip "32-bit Wine is not installed: scripts/install-deps.sh test" \
    "installs it (wine32:i386)."

# LMMS's i386 package and its VST server, downloaded once, never installed.
download_lmms() {
    local part=$debs.part
    rm -rf "$part"
    mkdir -p "$part"
    (cd "$part" && apt-get download lmms:i386 lmms-vst-server:i386) >"$part/download.log" 2>&1 ||
        skip "apt-get download cannot fetch lmms:i386 and lmms-vst-server:i386 (the i386" \
            "architecture missing, or no network?): $(tail -n 3 "$part/download.log")"
    rm -rf "$debs"
    mv "$part" "$debs"
}
compgen -G "$debs/lmms-vst-server_*.deb" >/dev/null || download_lmms

rm -rf "$work"
mkdir -p "$work"
work=$(plain_link "$work")
trap 'remove_plain_link "$work"' EXIT
plain=$(dirname "$work") # the link's own folder, a real one with a plain path
cp "$dll" "$plain/Quelbor.dll"
# The temporary folder is a real one there, not in the link: LMMS and its VST server meet at a
# socket in it, which the server did not reach through a link into a folder with spaces.
use_own_home "$work" "$plain/tmp"
# A 32-bit prefix of the test's own, quiet; no .NET, browser engine or menu entries to install, and
# no debugger, whose dialog would wait for a click after a crash.
export WINEPREFIX=$work/wine WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d'
root=()
[ "$(id -u)" -ne 0 ] || root=(--allowroot) # LMMS refuses root without it

trap 'end_process "$x_server_pid" "$closing_steps" || true
    wineserver -k 2>/dev/null || true
    remove_plain_link "$work"
    echo "== LMMS renders retried after a crash of its own: $host_crashes_retried"' EXIT
trap 'exit 1' INT TERM

for package in "$debs"/*.deb; do
    dpkg -x "$package" "$plain/lmms"
done
lmms=$plain/lmms/usr/bin/lmms
"$lmms" "${root[@]}" --version >/dev/null 2>&1 ||
    skip "LMMS's i386 build cannot start: scripts/install-deps.sh test installs its i386" \
        "libraries. $("$lmms" "${root[@]}" --version 2>&1 | tail -n 2)"

# LMMS's crashes are told by what Wine says in LMMS's log rather than by a crash backtrace
# (host_crash_judge in support/host_crash.sh): a crash of LMMS with no unhandled exception in the
# VST server is its own.
#   expect_lmms_crash_of_its_own host status log when
expect_lmms_crash_of_its_own() {
    local host=$1 status=$2 log=$3 when=$4
    host_crashed "$status" || fail "$host exited with status $status $when"
}
host_crash_judge=expect_lmms_crash_of_its_own

# Renders the project once into `output`; returns LMMS's exit status if it crashed before writing
# the render, and fails on anything else that went wrong.
render_once() {
    local project=$1 output=$2 log=$3 status=0
    echo "== Render: lmms render $(basename "$project")"
    rm -f "$output"
    timeout -k 10 "$render_seconds" "$lmms" "${root[@]}" render "$project" -a -x 1 -s "$rate" \
        -f wav -o "$output" >"$log" 2>&1 || status=$?
    cat "$log"
    if grep -q '^wine: Unhandled ' "$log"; then
        fail "the VST server, where Quelbor.dll runs, raised an unhandled exception (LMMS" \
            "status $status)"
    fi
    case "$status" in
    0) ;;
    124 | 137) fail "LMMS did not finish the render within $render_seconds s" ;;
    *)
        [ -s "$output" ] || return "$status"
        echo "NOTE: LMMS ended with status $status after writing the render"
        ;;
    esac
    grep -q 'unique ID: QLBR' "$log" || fail "LMMS did not load Quelbor.dll (no 'unique ID: QLBR')"
    [ -s "$output" ] || fail "LMMS wrote no render"
}

# Writes and renders the project of one row (write_project's placement) into its folder,
# running LMMS again after a crash of its own as the header says.
render_row() {
    local row=$1 placement=$2
    local folder=$work/$row
    mkdir -p "$folder"
    "$write_project" "$notes" "$plain/Quelbor.dll" "$folder/quelbor.mmp" "$folder/notes.lua" \
        "$placement"
    retry_host_crashes LMMS "$crash_retries" "before writing the render" "$folder/lmms.log" \
        render_once "$folder/quelbor.mmp" "$folder/render.wav" "$folder/lmms.log"
}

# The render with every note-off on a period's first frame: on time, or only note-offs late, each
# by one period, which the check's note-offs line names.
check_period_note_offs() {
    local folder=$work/period-note-offs status=0 report late expected
    echo "== Check the render with every note-off on a period's first frame"
    report=$("$checker" "$folder/notes.lua" "$folder/render.wav" "$period") || status=$?
    echo "$report"
    if [ "$status" -eq 0 ]; then
        echo "NOTE: LMMS sent every note-off on a period's first frame on time in this render"
        return
    fi
    if ! { grep -qx "start: the piece starts at the recording's first frame" <<<"$report" &&
        grep -q '^onsets: every note starts on its frame' <<<"$report" &&
        grep -qx 'notes: none missing, none extra' <<<"$report"; }; then
        fail "the render with note-offs on periods' first frames has faults besides late note-offs"
    fi
    expected="note-offs: apart from the note-ons, [0-9]* of [0-9]* notes stop $period frames late"
    late=$(grep -x "$expected" <<<"$report") ||
        fail "the check does not name the note-offs $period frames late"
    echo "NOTE: LMMS's own fault, as expected: ${late#note-offs: apart from the note-ons, }"
}

start_x_server "$xvfb" "$work" "$start_timeout_steps"
version=$("$lmms" "${root[@]}" --version | sed -n 's/^LMMS //p')
render_row avoid-faults avoid-faults
echo "== Check the render of the notes clear of LMMS's faults"
# LMMS renders from the song's first frame.
check_host "$checker" "$work/avoid-faults/notes.lua" "$work/avoid-faults/render.wav" "$period" \
    "LMMS $version" "VST 2.4, 32-bit Windows DLL" export frames
render_row period-note-offs period-note-offs
check_period_note_offs
