#!/usr/bin/env bash
# Cross-builds Quelbor.so and its tests for 64-bit ARM Linux with Debian's cross compiler into
# build-arm64/ (or the folder given) and runs them under qemu's user-mode emulator, installing
# the compiler and qemu if they are missing. Runs after the native tests: the ARM output is
# compared with the reference renders they leave in the native build folder (build/, or the
# second folder given). Tests that cannot run on an emulated ARM are listed as skipped, with why.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cross-tests.sh
build_dir=${1:-build-arm64}
native_build_dir=${2:-build}

scripts/install-deps.sh arm64
cross_configure_options cmake/aarch64-linux-gnu.cmake "$native_build_dir"
scripts/build.sh "$build_dir" "${cross_options[@]}"
cross_test "$build_dir"
