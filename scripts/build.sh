#!/usr/bin/env bash
# Configures and builds a Release build, quietly: only what the compiler and the linker say is
# printed, so that a warning or an error stands out.
#
#   scripts/build.sh [DIR [CMAKE-OPTION...] [--target TARGET]...]     (default DIR: build)
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/build.sh [DIR [CMAKE-OPTION...] [--target TARGET]...]"
usage_error() {
    echo "build.sh: $1" >&2
    echo "$usage" >&2
    exit 2
}

build_dir=${1:-build}
# An option given where the folder belongs would otherwise become a folder of that name.
case "$build_dir" in
-h | --help)
    echo "$usage"
    exit 0
    ;;
-*) usage_error "the first argument is the build folder, not an option: '$build_dir'" ;;
esac
[ $# -eq 0 ] || shift
configure_options=()
targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = --target ]; then
        [ $# -ge 2 ] || usage_error "--target needs a target name"
        targets+=(--target "$2")
        shift 2
    else
        configure_options+=("$1")
        shift
    fi
done

echo "Building in $build_dir/"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_RULE_MESSAGES=OFF \
    -DCMAKE_TARGET_MESSAGES=OFF "${configure_options[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
