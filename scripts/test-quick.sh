#!/usr/bin/env bash
# Builds the normal build and runs its tests only, without the package, the sanitizer builds,
# the fuzzing run and the cross builds that scripts/test.sh adds. Arguments go to ctest, so
#   scripts/test-quick.sh -R '^render\.'
# runs one part's tests. The tests run at once are CTEST_PARALLEL_LEVEL's, else one a core; the
# build's jobs are as scripts/build.sh says. The test of clones (label clone), which builds a clone
# and runs these tests in it, is left to scripts/test.sh: run it alone with
#   ctest --test-dir build -L clone
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh build
parallel=()
[ -n "${CTEST_PARALLEL_LEVEL:-}" ] || parallel=(-j "$(nproc)")
if [ "$(id -u)" -ne 0 ]; then
    echo "test-quick: not run as root: the tests that run the tool as another user, make files of" \
        "other users or mount file systems skip themselves; CTest lists them as skipped at the end"
fi
ctest --test-dir build --output-on-failure "${parallel[@]}" -LE clone "$@"
