# shellcheck shell=bash
# Tells how a real host we did not write ended, for the scripts that drive one: whether it crashed,
# and whether the crash lay in a given library, from the crash backtrace that CrashBacktrace.cpp
# (preloaded through QUELBOR_CRASH_BACKTRACE) writes into the host's log. Sourced, not run.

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
