#!/usr/bin/env bash
# Builds everything and runs every test inside a private headless session.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build=${BUILD_DIR:-build}
# Unit tests in parallel; tests of the desktop (window, sound, published frames) one at a time.
scripts/headless-session.sh run -- bash -c "
  ctest --test-dir '$build' --output-on-failure -LE desktop -j$(nproc) &&
  ctest --test-dir '$build' --output-on-failure -L desktop"
