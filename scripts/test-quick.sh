#!/usr/bin/env bash
# Builds the normal build and runs its tests only, without the package, the sanitizer builds,
# the fuzzing run and the cross builds that scripts/test.sh adds. Arguments go to ctest, so
#   scripts/test-quick.sh -R '^render\.'
# runs one part's tests. The tests run at once are CTEST_PARALLEL_LEVEL's, else one a core; the
# build's jobs are as scripts/build.sh says.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh build
parallel=()
[ -n "${CTEST_PARALLEL_LEVEL:-}" ] || parallel=(-j "$(nproc)")
ctest --test-dir build --output-on-failure "${parallel[@]}" "$@"
