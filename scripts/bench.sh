#!/usr/bin/env bash
# Measures what one instance costs: times per block with their ratios to the bare loop, then
# instruction counts under callgrind with their ratios and goals. Not part of the test run.
# Arguments go to quelbor_benchmarks, e.g. --benchmark_filter=voices:8.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
scripts/build.sh build
build/bench/quelbor_benchmarks --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    "$@"
bench/instruction-ratios.sh build
