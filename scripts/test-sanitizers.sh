#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs it, then builds the validator with ThreadSanitizer into build-tsan/ and
# runs its threaded cases there. Any sanitizer finding fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/build.sh build-asan -DCMAKE_CXX_COMPILER=clang++ -DQUELBOR_SANITIZE=address,undefined
# The test of clones builds and tests a clone of its own, without the sanitizers; the normal
# build's run of scripts/test.sh runs it.
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" \
    -LE clone

scripts/build.sh build-tsan -DCMAKE_CXX_COMPILER=clang++ -DQUELBOR_SANITIZE=thread \
    --target quelbor_validator_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
    -R 'Isolation|Concurrently'
