#!/usr/bin/env bash
# Builds the visualizer and runs it; without a display, inside the headless session.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release -- visualizer samples
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/visualizer
fi
exec scripts/headless-session.sh run -- build/bin/visualizer
