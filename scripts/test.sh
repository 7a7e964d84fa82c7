#!/usr/bin/env bash
# Builds everything and runs every test inside a private headless session,
# then the same tests in a sanitizer build, the sound and event tests under
# ThreadSanitizer, and a bounded fuzzing run.
#   QUICK=1 scripts/test.sh   skips the sanitizer builds and the fuzzing
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
# Unit tests in parallel; tests of the desktop (window, sound, published frames) one at a time.
scripts/headless-session.sh run -- bash -c "
  ctest --test-dir build --output-on-failure -LE desktop -j${JOBS:-$(nproc)} &&
  ctest --test-dir build --output-on-failure -L desktop"
if [ -z "${QUICK:-}" ]; then
  bash scripts/sanitize.sh
  bash scripts/tsan.sh
  bash scripts/fuzz.sh 30
fi
