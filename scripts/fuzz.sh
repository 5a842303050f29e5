#!/usr/bin/env bash
# Builds the libFuzzer target with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/ and runs it for a bounded time (seconds, default 60) from the committed seeds.
# Any finding fails the run and leaves its input in build-fuzz/fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build_dir=build-fuzz
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
    -DQUELBOR_SANITIZE=address,undefined,fuzzer-no-link -DQUELBOR_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target quelbor_fuzzer
# New inputs go into the build folder; the seeds in the repository are only read.
mkdir -p "$build_dir/fuzz-corpus" "$build_dir/fuzz-findings"
"$build_dir/tests/fuzz/quelbor_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build_dir/fuzz-findings/" \
    "$build_dir/fuzz-corpus" tests/fuzz/corpus
