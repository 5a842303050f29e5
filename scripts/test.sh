#!/usr/bin/env bash
# Sets up a fresh machine and runs every test: the formatting of the C++ sources, the normal
# build, the quick tests again from a clone at an awkward path and in awkward settings, the Debian
# package, the sanitizer builds, a bounded fuzzing run, and the Windows and
# ARM64 cross builds (Windows for 64-bit and 32-bit machines) compared with the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/check-format.sh
scripts/test-quick.sh
ctest --test-dir build --output-on-failure -L clone
scripts/test-package.sh build
scripts/test-sanitizers.sh
scripts/fuzz.sh 60
scripts/test-windows.sh build-windows build
scripts/test-windows.sh build-windows-i686 build i686
scripts/test-arm64.sh build-arm64 build
