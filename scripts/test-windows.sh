#!/usr/bin/env bash
# Cross-builds Quelbor.dll and its tests for Windows with mingw-w64 into build-windows/ (or the
# folder given) and runs them under Wine. Runs after the native Linux tests: the Windows output is
# compared with the reference renders they leave in the native build folder (build/, or the
# second folder given). The third argument is the Windows machine: x86_64 (the default) or i686,
# 32-bit Windows, whose tests run under 32-bit Wine.
#   scripts/test-windows.sh [BUILD-FOLDER [NATIVE-BUILD-FOLDER [x86_64|i686]]]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cross-tests.sh
build_dir=${1:-build-windows}
native_build_dir=${2:-build}
machine=${3:-x86_64}
case "$machine" in
x86_64) wine_loader=wine64 ;;
i686) wine_loader=wine ;;
*) cross_fail "the machine is x86_64 or i686, not '$machine'" ;;
esac

cross_configure_options "cmake/mingw-w64-$machine.cmake" "$native_build_dir"
command -v wine >/dev/null ||
    cross_fail "Wine is not installed: scripts/install-deps.sh test installs it"
[ -x "/usr/lib/wine/$wine_loader" ] ||
    cross_fail "Wine's loader for $machine, $wine_loader, is not installed: scripts/install-deps.sh test installs it"

# Wine's first start, before anything is built, creates the build's own prefix; on a machine
# without a display it must still finish on its own, so it gets a time limit rather than the
# benefit of the doubt.
timeout 600 scripts/build.sh "$build_dir" "${cross_options[@]}" --target wine_prefix ||
    cross_fail "Wine cannot start on this machine (or CMake said why above), so the Windows tests cannot run"

scripts/build.sh "$build_dir" # as configured above
cross_test "$build_dir"
