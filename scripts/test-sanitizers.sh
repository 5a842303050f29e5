#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs it, then builds the validator with ThreadSanitizer into build-tsan/ and
# runs its threaded cases there. Any sanitizer finding fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

configure() {
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
        -DQUELBOR_SANITIZE="$2" >/dev/null
}

configure build-asan address,undefined
cmake --build build-asan -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

configure build-tsan thread
cmake --build build-tsan -j "$jobs" --target quelbor_validator_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
    -R 'Isolation|Concurrently'
