#!/usr/bin/env bash
# LMMS 1.2, a host we did not write, renders a project of the test's notes through the 32-bit
# Windows build, Quelbor.dll, and check_export measures the render as it measures Ardour's export.
# LMMS hosts VST 2.4 plug-ins only as 32-bit Windows DLLs: its VST instrument (VeSTige) hands the
# DLL to a Wine program of its own, the VST server, which only LMMS's i386 build can load, and
# which runs under 32-bit Wine (wine32, an i386 package). Debian's amd64 lmms has no VST support,
# and its i386 build would replace it, so LMMS's i386 package and its VST server are unpacked with
# dpkg -x into a private tree in the build folder (downloaded with apt-get download the first time),
# beside the i386 libraries they need, which scripts/install-deps.sh test installs. Everything runs
# headless and private: `lmms render` needs no window, but the VST server's Wine does need an X
# display (without one LMMS waits for the server's answer for ever at full load), so an X server
# of its own (Xvfb) is started; a home folder and a 32-bit Wine prefix are made in the work folder.
# LMMS is given paths without spaces, through a link in a temporary folder. Every process the
# script starts is ended by its id when the script ends, however it ends.
#
# LMMS plays the notes placed on its grid and clear of its own faults (write_project.cpp); its
# render starts at the song's first frame, which the checker requires of the 256-frame periods it
# renders in.
#
# What is retried. The render is run again, at most 3 more times, when LMMS crashes (a signal)
# and Wine reported no unhandled exception: the DLL runs in the VST server, not in LMMS, so a
# crash of LMMS itself is its own. Each retry is printed with LMMS's last lines, and their count
# at the end. Never retried, each a failure: an unhandled exception in the VST server (where the
# DLL runs), LMMS ending otherwise without the render, a render past its time limit, a wrong
# render. The crash reporter of the other host tests is not preloaded: LMMS is a 32-bit program.
#
# Usage: run_lmms_test.sh <work folder> <quelbor_test_notes.lua> <check_export> <write_project>
#            <Quelbor.dll> <LMMS tree folder> <Xvfb>
# Exits 77 (skipped) when a program or library is missing.
set -euo pipefail
ulimit -c 0 # a crashed LMMS leaves no core file behind

work=$1 notes=$2 checker=$3 write_project=$4 dll=$5 tree=$6 xvfb=$7
readonly rate=44100 period=256 crash_retries=3 render_seconds=120
readonly step=0.1 start_timeout_steps=600 closing_steps=50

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

# LMMS's i386 package and its VST server, unpacked once into the tree, never installed.
unpack_lmms() {
    local debs=$tree.debs unpacked=$tree.part package
    rm -rf "$debs" "$unpacked"
    mkdir -p "$debs" "$unpacked"
    (cd "$debs" && apt-get download lmms:i386 lmms-vst-server:i386) >"$debs/download.log" 2>&1 ||
        skip "apt-get download cannot fetch lmms:i386 and lmms-vst-server:i386 (the i386" \
            "architecture missing, or no network?): $(tail -n 3 "$debs/download.log")"
    for package in "$debs"/*.deb; do
        dpkg -x "$package" "$unpacked"
    done
    rm -rf "$tree"
    mv "$unpacked" "$tree"
}
[ -x "$tree/usr/bin/lmms" ] || unpack_lmms
lmms=$tree/usr/bin/lmms
"$lmms" --allowroot --version >/dev/null 2>&1 ||
    skip "LMMS's i386 build cannot start: scripts/install-deps.sh test installs its i386" \
        "libraries. $("$lmms" --allowroot --version 2>&1 | tail -n 2)"

rm -rf "$work"
mkdir -p "$work/home" "$work/tmp"
mkdir -m 700 "$work/runtime"
links=$(mktemp -d)
ln -s "$work" "$links/work"
ln -s "$tree" "$links/lmms"
ln -s "$dll" "$links/Quelbor.dll"
short=$links/work
export HOME=$short/home TMPDIR=$short/tmp XDG_RUNTIME_DIR=$short/runtime
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
# A 32-bit prefix of the test's own, quiet; no .NET, browser engine or menu entries to install, and
# no debugger, whose dialog would wait for a click after a crash.
export WINEPREFIX=$short/wine WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d'
root=()
[ "$(id -u)" -ne 0 ] || root=(--allowroot) # LMMS refuses root without it

# Ends a process the script started, if it is still running: SIGTERM, then SIGKILL if it is still
# there after `steps` steps.
end_process() {
    local pid=$1 steps=$2 i
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < steps; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep "$step"
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

x_server_pid='' crashes_retried=0
trap 'end_process "$x_server_pid" "$closing_steps"
    WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
    rm -rf "$links"
    echo "== LMMS renders retried after a crash of its own: $crashes_retried"' EXIT
trap 'exit 1' INT TERM

start_x_server() {
    local i
    "$xvfb" -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    x_server_pid=$!
    for ((i = 0; i < start_timeout_steps; i++)); do
        grep -q '^[0-9]' "$work/display" && break
        kill -0 "$x_server_pid" 2>/dev/null || fail "Xvfb ended at start-up: $(cat "$work/xvfb.log")"
        sleep "$step"
    done
    grep -q '^[0-9]' "$work/display" || fail "timed out waiting for Xvfb"
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
}

# Renders the project once into `output`; returns 1 if LMMS crashed of its own before the render
# was written, and fails on anything else that went wrong.
render_once() {
    local project=$1 output=$2 log=$3 status=0
    rm -f "$output"
    timeout -k 10 "$render_seconds" "$lmms" "${root[@]}" render "$project" -a -x 1 -s "$rate" \
        -f wav -o "$output" >"$log" 2>&1 || status=$?
    cat "$log"
    if grep -q 'Unhandled exception\|Unhandled page fault' "$log"; then
        fail "the VST server, where Quelbor.dll runs, raised an unhandled exception (LMMS" \
            "status $status)"
    fi
    case "$status" in
    0) ;;
    124 | 137) fail "LMMS did not finish the render within $render_seconds s" ;;
    132 | 134 | 135 | 136 | 139)
        [ -s "$output" ] || return 1
        echo "NOTE: LMMS ended with status $status after writing the render"
        ;;
    *) fail "LMMS exited with status $status" ;;
    esac
    grep -q 'unique ID: QLBR' "$log" || fail "LMMS did not load Quelbor.dll (no 'unique ID: QLBR')"
    [ -s "$output" ] || fail "LMMS wrote no render"
}

# Writes and renders the project of one row (write_project's placement), running LMMS again
# after a crash of its own as the header says, and checks the render.
render_and_check() {
    local row=$1 placement=$2 attempt
    local folder=$short/$row
    mkdir -p "$folder"
    "$write_project" "$notes" "$links/Quelbor.dll" "$folder/quelbor.mmp" "$folder/notes.lua" \
        "$placement"
    for ((attempt = 1; ; attempt++)); do
        echo "== Render, $row: lmms render quelbor.mmp"
        render_once "$folder/quelbor.mmp" "$folder/render.wav" "$folder/lmms.log" && break
        [ "$attempt" -le "$crash_retries" ] ||
            fail "LMMS crashed before writing the render $attempt times in a row"
        crashes_retried=$((crashes_retried + 1))
        echo "NOTE: LMMS crashed before writing the render, with no exception in the VST" \
            "server; retry $attempt of $crash_retries. Its last lines:"
        tail -n 5 "$folder/lmms.log"
    done
    echo "== Check the render of $row"
    "$checker" "$folder/notes.lua" "$folder/render.wav" "$period" | tee "$folder/check.txt"
    grep -q '^the session starts at recorded frame 0,' "$folder/check.txt" ||
        fail "the render does not start at the song's first frame"
}

start_x_server
render_and_check avoid-faults avoid-faults
