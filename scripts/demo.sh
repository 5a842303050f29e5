#!/usr/bin/env bash
# Sets up a fresh machine, builds Quelbor and renders the bundled demo through it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh build
build/quelbor-render examples/demo.mid build/demo.wav
echo "Listen to it: $(pwd)/build/demo.wav"
