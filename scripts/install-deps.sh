#!/usr/bin/env bash
# Installs the Debian packages that are missing for a task: `build` (the plug-in, the tools and
# the tests) or `test` (everything the full test run uses). Uses sudo when not run as root.
set -euo pipefail

build_packages=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
    libsndfile1-dev libsmf-dev)
test_packages=("${build_packages[@]}" clang libclang-rt-14-dev llvm valgrind binutils)

case "${1:-build}" in
build) wanted=("${build_packages[@]}") ;;
test) wanted=("${test_packages[@]}") ;;
*)
    echo "usage: $0 [build|test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
