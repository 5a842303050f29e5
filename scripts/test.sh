#!/usr/bin/env bash
# Sets up a fresh machine and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/test-windows.sh build-windows build
