#!/usr/bin/env bash
# Builds the libFuzzer target with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/ and runs it for a bounded time (seconds, default 60) from the committed seeds.
# Any finding fails the run and leaves its input in build-fuzz/fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build_dir=build-fuzz
scripts/build.sh "$build_dir" -DCMAKE_CXX_COMPILER=clang++ \
    -DQUELBOR_SANITIZE=address,undefined,fuzzer-no-link -DQUELBOR_BUILD_FUZZERS=ON \
    --target quelbor_fuzzer
# New inputs go into the build folder; the seeds in the repository are only read.
mkdir -p "$build_dir/fuzz-corpus" "$build_dir/fuzz-findings"
# The fuzzer's running commentary goes to a log; the run ends with its final figures, or with
# the report of a finding.
log="$build_dir/fuzz.log"
echo "Fuzzing for $seconds s (log: $log)"
if ! "$build_dir/tests/fuzz/quelbor_fuzzer" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build_dir/fuzz-findings/" \
    "$build_dir/fuzz-corpus" tests/fuzz/corpus >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "The fuzzer found a fault; its input is in $build_dir/fuzz-findings/" >&2
    exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log"
