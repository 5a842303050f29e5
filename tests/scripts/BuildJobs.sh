#!/usr/bin/env bash
# The jobs scripts/build.sh and scripts/test-quick.sh ask for: a `-j N` given to build.sh, else
# none where CMAKE_BUILD_PARALLEL_LEVEL or CTEST_PARALLEL_LEVEL is set (cmake and ctest read them
# themselves), else one a core. Each row runs a script with stand-ins for cmake, ctest and
# dpkg-query first on the PATH, which only write down how they were called (and say every package
# is installed), and compares the build's or the tests' call with the row's.
#
#   BuildJobs.sh SOURCE_DIR
set -euo pipefail
scripts=$1/scripts
fakes=$(mktemp -d)
trap 'rm -rf "$fakes"' EXIT
for tool in cmake ctest; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$fakes" >"$fakes/$tool"
done
printf '#!/bin/sh\necho "install ok installed"\n' >"$fakes/dpkg-query"
chmod +x "$fakes"/*
cores=$(nproc)
dir=$fakes/build-dir

# expected call | the environment's setting, or - | the script and its arguments; DIR stands for
# the build folder, whose path (in TMPDIR) may hold spaces
rows=(
    "cmake --build DIR -j $cores|-|build.sh DIR"
    "cmake --build DIR -j 3|-|build.sh DIR -j 3"
    "cmake --build DIR -j 3|-|build.sh DIR -j3"
    "cmake --build DIR -j 2 --target Quelbor|-|build.sh DIR --target Quelbor -j 2"
    "cmake --build DIR|CMAKE_BUILD_PARALLEL_LEVEL=4|build.sh DIR"
    "cmake --build DIR -j 2|CMAKE_BUILD_PARALLEL_LEVEL=4|build.sh DIR -j 2"
    "ctest --test-dir build --output-on-failure -j $cores -LE clone|-|test-quick.sh"
    "ctest --test-dir build --output-on-failure -LE clone|CTEST_PARALLEL_LEVEL=5|test-quick.sh"
    "ctest --test-dir build --output-on-failure -j $cores -LE clone -R ^lv2|-|test-quick.sh -R ^lv2"
)
failed=0
for row in "${rows[@]}"; do
    IFS='|' read -r expected setting command <<<"$row"
    expected=${expected//DIR/$dir}
    read -ra words <<<"$command"
    words=("${words[@]/#DIR/$dir}")
    : >"$fakes/calls"
    settings=(env -u CMAKE_BUILD_PARALLEL_LEVEL -u CTEST_PARALLEL_LEVEL "PATH=$fakes:$PATH")
    [ "$setting" = - ] || settings+=("$setting")
    "${settings[@]}" "$scripts/${words[0]}" "${words[@]:1}" >/dev/null
    actual=$(grep -E "^(cmake --build|ctest)" "$fakes/calls" | tail -n 1)
    if [ "$actual" != "$expected" ]; then
        echo "$setting $command: called '$actual', not '$expected'" >&2
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "${#rows[@]} rows passed"
exit $failed
