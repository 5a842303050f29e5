# shellcheck shell=bash
# Judges a real host's export or recording of the test's notes by the product's own check,
# quelbor-render --check-host, through tests/ardour/check_export.cpp, and holds the row of what
# it measured against the table of the page "Checking a host" (QUELBOR_HOSTS_PAGE names it), so
# that the page's figures are the tests' own. Sourced, not run; the sourcing script defines
# `fail` (message), which ends the test.

# Checks `recording` of the notes table `notes` with `checker` (check_export): every note on its
# frame once the piece's start is found, at Quelbor's own level, the start a whole number of
# `block` frames into the recording; then the page's row for `host` (with its version), `format`
# and `how` (export or recording). Where the recording starts at a moment of the host's own
# choosing, `latency` is "blocks" and the row says the start is a whole number of blocks; else
# "frames", and the row gives the frames. The check's report is left in `host_report`; the
# function's own variables' names begin with check_, apart from the sourcing script's.
#   check_host checker notes recording block host format how latency
check_host() {
    local check_checker=$1 check_notes=$2 check_recording=$3 check_block=$4 check_host=$5
    local check_format=$6 check_how=$7 check_latency=$8
    local check_status=0 check_start check_rate check_verdict check_found check_row
    host_report=$("$check_checker" "$check_notes" "$check_recording" "$check_block") ||
        check_status=$?
    echo "$host_report"
    [ "$check_status" -eq 0 ] ||
        fail "the $check_format $check_how of $check_host fails quelbor-render --check-host"
    check_start=$(sed -n 's/^start: the piece starts at frame \([0-9]*\) of the recording.*/\1/p' \
        <<<"$host_report")
    check_rate=$(sed -n 's/^rate: the host ran at \([0-9]*\) Hz$/\1/p' <<<"$host_report")
    check_verdict=$(sed -n 's/^verdict: \([^:]*\):.*/\1/p' <<<"$host_report")
    if [ "$check_latency" = blocks ]; then
        check_found="a whole number of blocks"
    else
        check_found="${check_start:-0} frames"
    fi
    check_row="| $check_host | $check_format | $check_how | $check_rate Hz | $check_block frames"
    check_row+=" | $check_found | $check_verdict |"
    grep -qxF -- "$check_row" "$QUELBOR_HOSTS_PAGE" ||
        fail "$QUELBOR_HOSTS_PAGE has no row '$check_row', which this run measured"
    echo "row of the page: $check_row"
}

# The version of a Debian package, without its epoch and Debian revision: "7.3.0".
#   package_version package
package_version() {
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null | sed 's/^[0-9]*://; s/[+~-].*//'
}
