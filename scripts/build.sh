#!/usr/bin/env bash
# Configures and builds a Release build, quietly: only what the compiler and the linker say is
# printed, so that a warning or an error stands out. The jobs run at once are those of a `-j N`
# given here, else CMAKE_BUILD_PARALLEL_LEVEL's, as `cmake --build` takes it, else one a core.
#
#   scripts/build.sh [DIR [CMAKE-OPTION...] [--target TARGET]... [-j N]]     (default DIR: build)
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/build.sh [DIR [CMAKE-OPTION...] [--target TARGET]... [-j N]]"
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
jobs=()
while [ $# -gt 0 ]; do
    case "$1" in
    --target)
        [ $# -ge 2 ] || usage_error "--target needs a target name"
        targets+=(--target "$2")
        shift 2
        ;;
    -j)
        [ $# -ge 2 ] || usage_error "-j needs a number of jobs"
        jobs=(-j "$2")
        shift 2
        ;;
    -j*)
        jobs=(-j "${1#-j}")
        shift
        ;;
    *)
        configure_options+=("$1")
        shift
        ;;
    esac
done
if [ ${#jobs[@]} -eq 0 ] && [ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
    jobs=(-j "$(nproc)")
fi

echo "Building in $build_dir/"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_RULE_MESSAGES=OFF \
    -DCMAKE_TARGET_MESSAGES=OFF "${configure_options[@]}" >/dev/null
cmake --build "$build_dir" "${jobs[@]}" "${targets[@]}"
