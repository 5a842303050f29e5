#!/usr/bin/env bash
# Builds the libFuzzer target with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/ and runs it for a bounded time (seconds, default 60) from the committed seeds, in
# one job per core (at most 8), which share their corpus. Any finding fails the run and leaves
# its input in build-fuzz/fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build_dir=build-fuzz
scripts/build.sh "$build_dir" -DCMAKE_CXX_COMPILER=clang++ \
    -DQUELBOR_SANITIZE=address,undefined,fuzzer-no-link -DQUELBOR_BUILD_FUZZERS=ON \
    --target quelbor_fuzzer
# One job per core the run may use, up to eight: a machine shared with other builds keeps the rest.
jobs=$(nproc)
jobs=$((jobs < 8 ? jobs : 8))
# libFuzzer hands each job its command line through the shell, unquoted: the seeds are named from
# the build folder, whose name is plain, not by the clone's path, which may hold any letter.
seeds=../tests/fuzz/corpus
# The jobs write their logs (fuzz-N.log) into the folder they run in, and new inputs into the
# corpus folder: both in the build folder; the seeds in the repository are only read.
cd "$build_dir"
fuzzer=tests/fuzz/quelbor_fuzzer
mkdir -p fuzz-corpus fuzz-findings
rm -f fuzz-[0-9]*.log
# The fuzzer's running commentary goes to a log; the run ends with its final figures, or with
# the report of a finding.
log=fuzz.log
echo "Fuzzing for $seconds s, $jobs job(s) at once (log: $build_dir/$log)"
if ! "$fuzzer" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=fuzz-findings/ \
    fuzz-corpus "$seeds" >"$log" 2>&1; then
    # The jobs share their corpus, so several may stop on the same input: one report is enough.
    report=$(grep -l 'Test unit written to' fuzz-[0-9]*.log | head -n 1) || true
    tail -n 60 "${report:-$log}"
    echo "The fuzzer found a fault; its input is in $build_dir/fuzz-findings/" >&2
    exit 1
fi
awk '/^stat::number_of_executed_units:/ { units += $2 }
     /^stat::peak_rss_mb:/ { if ($2 > rss) rss = $2 }
     END { printf "stat::number_of_executed_units: %d\nstat::peak_rss_mb: %d (the largest job)\n",
                  units, rss }' fuzz-[0-9]*.log
# The jobs each add their own inputs to the shared corpus. Merging keeps only the inputs that add
# features, so the corpus does not grow run after run, and tells what the jobs reached together.
rm -rf fuzz-corpus.merged
mkdir fuzz-corpus.merged
"$fuzzer" -merge=1 fuzz-corpus.merged fuzz-corpus "$seeds" >fuzz-merge.log 2>&1
rm -rf fuzz-corpus
mv fuzz-corpus.merged fuzz-corpus
merged='^MERGE-OUTER: ([0-9]+) new files with ([0-9]+) new features added; ([0-9]+) new coverage edges$'
sed -n -E "s/$merged/all jobs together: cov: \\3 ft: \\2 corpus: \\1 inputs/p" fuzz-merge.log
