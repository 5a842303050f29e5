# shellcheck shell=bash
# Tells how a real host we did not write ended, for the scripts that drive one: whether it crashed,
# and whether the crash lay in a given library, from the crash backtrace that CrashBacktrace.cpp
# (preloaded through QUELBOR_CRASH_BACKTRACE) writes into the host's log; and runs the host again
# after a crash of its own. Sourced, not run; the sourcing script defines `fail` (message), which
# ends the test.

# True when `status`, a shell exit status, is that of a crash: 128 + SIGILL, SIGABRT, SIGBUS, SIGFPE
# or SIGSEGV.
#   host_crashed status
host_crashed() {
    case "$1" in
    132 | 134 | 135 | 136 | 139) return 0 ;;
    *) return 1 ;;
    esac
}

# True when the log holds a crash backtrace.
#   has_crash_backtrace log
has_crash_backtrace() {
    grep -q '^crash backtrace: ' "$1"
}

# True when a frame of the crash backtrace in the log lies in a library whose file is named
# `library`: the crash happened in its code or in a call made from it.
#   crashed_in_library log library
crashed_in_library() {
    awk -v frame="/$2(" '
        /^crash backtrace: / { inside = 1 }
        inside && index($0, frame) { found = 1 }
        /^end of crash backtrace$/ { inside = 0 }
        END { exit !found }' "$1"
}

# The last `count` lines the host wrote before its crash backtrace, where it says what went wrong.
#   last_words log count
last_words() {
    sed '/^crash backtrace: /,$d' "$1" | tail -n "$2"
}

# Fails unless the host's end, exit status `status` with its output in `log`, is a crash of the
# host's own: a crash whose backtrace has no frame in Quelbor.so. Without a backtrace whose crash it
# is cannot be told, and any other end is not a crash; both fail too. `when` ends the messages.
#   expect_crash_of_its_own host status log when
expect_crash_of_its_own() {
    local host=$1 status=$2 log=$3 when=$4
    host_crashed "$status" || fail "$host exited with status $status $when"
    if crashed_in_library "$log" Quelbor.so; then
        fail "$host crashed (status $status) inside Quelbor.so, a fault of the plug-in's"
    fi
    has_crash_backtrace "$log" ||
        fail "$host crashed (status $status) without a crash backtrace: whose fault is unknown"
}

# Runs `command` (one run of the host, its output in `log`) until it returns 0, which it does once
# the run's work is done; any other return is the host's exit status. After a crash of the host's
# own (expect_crash_of_its_own) `when`, the run is made again, at most `retries` more times, each
# retry printed with the crash's status and the host's last lines; host_crashes_retried counts
# them, over every call. Any other end fails, as do the crashes after the last retry. The command
# runs in this shell, so it may set variables, but in a condition, so without `set -e`: it checks
# what it runs itself. A script whose host cannot carry the crash reporter names in
# host_crash_judge a function of expect_crash_of_its_own's arguments that tells its host's crashes
# its own way.
#   retry_host_crashes host retries when log command...
host_crashes_retried=0 host_crash_judge=expect_crash_of_its_own
retry_host_crashes() {
    # The command sees these locals, so their names are the function's own.
    local retry_host=$1 retry_limit=$2 retry_when=$3 retry_log=$4 retry_attempt retry_status
    shift 4
    for ((retry_attempt = 1; ; retry_attempt++)); do
        retry_status=0
        "$@" || retry_status=$?
        [ "$retry_status" -eq 0 ] && return 0
        "$host_crash_judge" "$retry_host" "$retry_status" "$retry_log" "$retry_when"
        [ "$retry_attempt" -le "$retry_limit" ] ||
            fail "$retry_host crashed $retry_when $retry_attempt times in a row"
        host_crashes_retried=$((host_crashes_retried + 1))
        echo "NOTE: $retry_host crashed (status $retry_status) $retry_when, outside Quelbor;" \
            "retry $retry_attempt of $retry_limit. Its last lines before the crash:"
        last_words "$retry_log" 5
    done
}
