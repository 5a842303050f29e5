#!/usr/bin/env bash
# Cross-builds Quelbor.dll and its tests for Windows with mingw-w64 into build-windows/ (or the
# folder given) and runs them under Wine. Runs after the Linux tests: the Windows output is
# compared with the reference render they leave in the Linux build folder (build/, or the
# second folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-windows}
linux_build_dir=${2:-build}
reference=$PWD/$linux_build_dir/reference-render.f32

fail() {
    echo "test-windows: $*" >&2
    exit 1
}

[ -f "$reference" ] || fail "no reference render at $reference: run the Linux tests first"
command -v wine >/dev/null || fail "Wine is not installed: scripts/install-deps.sh test installs it"

windows=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQUELBOR_BUILD_TOOLS=OFF
    -DQUELBOR_BUILD_BENCHMARKS=OFF -DQUELBOR_REFERENCE_RENDER="$reference")

# Wine's first start, before anything is built, creates the build's own prefix; on a machine
# without a display it must still finish on its own, so it gets a time limit rather than the
# benefit of the doubt.
timeout 600 scripts/build.sh "$build_dir" "${windows[@]}" --target wine_prefix ||
    fail "Wine cannot start on this machine (or CMake said why above), so the Windows tests cannot run"

scripts/build.sh "$build_dir" # as configured above
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j "$(nproc)"
grep -h "differ from the Linux render" "$build_dir/Testing/Temporary/LastTest.log"
