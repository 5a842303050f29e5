#!/usr/bin/env bash
# Sets up a fresh machine, builds Quelbor and its renderer, and renders the bundled demo through
# them into build/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh build --target quelbor-render # builds Quelbor.so with it
build/quelbor-render examples/demo.mid build/demo.wav
echo "Listen to it: $(pwd)/build/demo.wav"
