#!/usr/bin/env bash
# Installs the Debian packages that are missing for a task: `build` (the plug-in, the tools and
# the tests), `test` (everything the full test run uses) or `bench` (the benchmarks and their
# instruction counts). Uses sudo when not run as root.
set -euo pipefail

build_packages=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
    libsndfile1-dev)
# The Windows build: mingw-w64 cross-compiles it, GoogleTest's sources are compiled into it, and
# Wine (its loader `wine64` and the `wine` commands) runs its tests. Ardour is the real host of
# the Ardour test; python3 runs the demo's generator; llvm symbolizes sanitizer reports.
test_packages=("${build_packages[@]}" clang libclang-rt-14-dev llvm valgrind binutils
    mingw-w64 googletest wine wine64 ardour python3)
bench_packages=("${build_packages[@]}" valgrind)

case "${1:-build}" in
build) wanted=("${build_packages[@]}") ;;
test) wanted=("${test_packages[@]}") ;;
bench) wanted=("${bench_packages[@]}") ;;
*)
    echo "usage: $0 [build|test|bench]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    # A fresh Debian whose installer was given a root password has no sudo.
    command -v sudo >/dev/null || {
        echo "install-deps: sudo is not installed; run this as root to install them" >&2
        exit 1
    }
    sudo=(sudo)
fi
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
