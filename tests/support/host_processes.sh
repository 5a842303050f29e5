# shellcheck shell=bash
# shellcheck disable=SC2154 # the variables the sourcing script sets, as said below
# The processes a real-host test starts beside the host, for the scripts that drive one: ending a
# process by its id, waiting for a condition while a process runs, an X server of the test's own,
# and a home of the test's own for the host. Sourced, not run; the sourcing script defines `fail`
# (message), which ends the test, and `step`, the seconds between two looks at a process.

# Ends a process the script started, if it is still running: SIGTERM, then SIGKILL if it is still
# there after `steps` steps. Returns the process's exit status.
#   end_process pid steps
end_process() {
    local pid=$1 steps=$2 i status=0
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < steps; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep "$step"
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || status=$?
    return "$status"
}

# Waits up to `steps` steps for `condition` (a command) to hold. Returns 1 if the process `pid`
# ends first; fails, saying `what`, if the time runs out.
#   wait_for pid steps what condition...
wait_for() {
    local pid=$1 steps=$2 what=$3 i
    shift 3
    for ((i = 0; i < steps; i++)); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep "$step"
    done
    fail "timed out waiting for $what"
}

# Gives the host a home, a runtime folder and a temporary folder of the test's own below `work`
# (the temporary folder at `tmp` where given), so that no setting of the user's reaches it.
#   use_own_home work [tmp]
use_own_home() {
    local work=$1 tmp=${2:-$1/tmp}
    mkdir -p "$work/home" "$tmp"
    mkdir -m 700 "$work/runtime"
    export HOME=$work/home TMPDIR=$tmp XDG_RUNTIME_DIR=$work/runtime
    export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache \
        XDG_DATA_HOME=$HOME/.local/share
}

# Starts the X server `xvfb` on a display number it picks, waiting up to `steps` steps, and exports
# DISPLAY; its log and the display's number go into `folder`, and its id into x_server_pid.
#   start_x_server xvfb folder steps
x_server_pid=''
start_x_server() {
    local xvfb=$1 folder=$2 steps=$3
    "$xvfb" -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$folder/display" \
        >"$folder/xvfb.log" 2>&1 &
    x_server_pid=$!
    wait_for "$x_server_pid" "$steps" "Xvfb" grep -q '^[0-9]' "$folder/display" ||
        fail "Xvfb ended at start-up: $(cat "$folder/xvfb.log")"
    DISPLAY=:$(head -n 1 "$folder/display")
    export DISPLAY
}
