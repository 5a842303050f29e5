#!/usr/bin/env bash
# What retry_host_crashes (host_crash.sh) does with each way a host's run ends. Each row gives a
# stand-in for one run of the host the ends of its successive runs, and the verdict and number of
# runs the row expects. An end is one of:
#   done     the run's work is done (status 0)
#   own      SIGABRT (134), with a crash backtrace whose frames are all the host's
#   lookalike  SIGSEGV (139), a frame in a library whose name ends in Quelbor.so but is not it
#   ours     SIGSEGV (139), with a frame in Quelbor.so
#   bare     SIGSEGV (139), without a crash backtrace
#   exit     status 3, no crash
#
#   HostCrashRetries.sh HOST_CRASH_SH
set -euo pipefail
host_crash=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
readonly retries=2

# expected runs | expected verdict, the last line printed | the runs' ends
rows=(
    "1|done after 1 runs, 0 retried|done"
    "2|done after 2 runs, 1 retried|own done"
    "3|done after 3 runs, 2 retried|own own done"
    "2|done after 2 runs, 1 retried|lookalike done"
    "3|FAILED: Host crashed before the end 3 times in a row|own own own done"
    "1|FAILED: Host crashed (status 139) inside Quelbor.so, a fault of the plug-in's|ours done"
    "2|FAILED: Host crashed (status 139) inside Quelbor.so, a fault of the plug-in's|own ours"
    "1|FAILED: Host crashed (status 139) without a crash backtrace: whose fault is unknown|bare"
    "2|FAILED: Host exited with status 3 before the end|own exit"
)

# One run of the stand-in: the next end of the row's, its log written as the crash reporter and
# a host write it. Runs are counted in a file, since a failing row ends its shell.
# shellcheck disable=SC2317 # called by retry_host_crashes
run_host() {
    local end status library=libhost.so
    end=${ends[$(wc -l <"$work/runs")]}
    echo "$end" >>"$work/runs"
    echo "host: a run that ends $end" >"$work/log"
    case "$end" in
    done) return 0 ;;
    exit) return 3 ;;
    own) status=134 ;;
    *) status=139 ;;
    esac
    [ "$end" = ours ] && library=Quelbor.so
    [ "$end" = lookalike ] && library=NotQuelbor.so
    [ "$end" = bare ] || printf '%s\n' "crash backtrace: signal $((status - 128))" \
        "/usr/lib/libc.so.6(+0x10)[0x10]" "/opt/$library(+0x20)[0x20]" "end of crash backtrace" \
        >>"$work/log"
    return "$status"
}

failed=0
for row in "${rows[@]}"; do
    IFS='|' read -r expected_runs expected ends_text <<<"$row"
    read -ra ends <<<"$ends_text"
    : >"$work/runs"
    status=0
    output=$(
        # shellcheck source=tests/support/host_crash.sh
        source "$host_crash"
        fail() {
            echo "FAILED: $*"
            exit 1
        }
        # The subshell is in a condition, where `set -e` does not hold.
        retry_host_crashes Host "$retries" "before the end" "$work/log" run_host &&
            echo "done after $(wc -l <"$work/runs") runs, $host_crashes_retried retried"
    ) || status=$?
    runs=$(wc -l <"$work/runs")
    verdict=$(tail -n 1 <<<"$output")
    expected_status=0
    [ "${expected#FAILED: }" = "$expected" ] || expected_status=1
    problem=''
    if [ "$verdict" != "$expected" ]; then
        problem="ended with '$verdict', not '$expected'"
    elif [ "$runs" -ne "$expected_runs" ]; then
        problem="ran the host $runs times, not $expected_runs"
    elif [ "$status" -ne "$expected_status" ]; then
        problem="exited with status $status, not $expected_status"
    elif [ "$(grep -A 1 "^NOTE: " <<<"$output" | grep -vc "^NOTE: ")" -ne "$((runs - 1))" ] ||
        grep -A 1 "^NOTE: " <<<"$output" | grep -v "^NOTE: " | grep -qvx "host: a run that ends .*"; then
        problem="did not show each crashed run's last line before the backtrace"
    fi
    if [ -n "$problem" ]; then
        echo "runs ending '$ends_text': $problem; its output:" >&2
        echo "$output" >&2
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "${#rows[@]} rows passed"
exit $failed
