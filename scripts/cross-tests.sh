# Sourced by the scripts that test a cross build (test-windows.sh, test-arm64.sh): what they
# share. A cross build's tests compare its module's output with the reference renders that a
# native build's tests left in that build's reference-renders folder.

cross_fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# Sets cross_options to the configure options of a cross build with the toolchain file $1,
# compared with the native build folder $2: the module and its tests, no tools or benchmarks.
cross_configure_options() {
    local reference=$PWD/$2/reference-renders
    compgen -G "$reference/*.f32" >/dev/null ||
        cross_fail "no reference renders in $reference: run the native build's tests first"
    cross_options=(-DCMAKE_TOOLCHAIN_FILE="$1" -DQUELBOR_BUILD_TOOLS=OFF
        -DQUELBOR_BUILD_BENCHMARKS=OFF -DQUELBOR_REFERENCE_RENDERS="$reference")
}

# Runs the tests of the cross build folder $1, as many at once as CTEST_PARALLEL_LEVEL says, else
# one a core, then prints why each skipped test was skipped and the figures of the comparison
# with the native build, one line a render.
cross_test() {
    local parallel=()
    [ -n "${CTEST_PARALLEL_LEVEL:-}" ] || parallel=(-j "$(nproc)")
    ctest --test-dir "$1" --output-on-failure --timeout 300 "${parallel[@]}"
    cat "$1"/skipped-tests.txt "$1"/same-output/*.txt
}
