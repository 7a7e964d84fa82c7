#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo) and runs them all in one headless
# session, then prints one results table (markdown).
#   scripts/bench.sh [steady-frames]     steady-frames: default 100000
# The build is the bench configuration, in build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench

if [ "${1:-}" = "--inside" ]; then
  frames=$2
  out=$3
  bin=$build/bin
  bands=$(mktemp /tmp/bench-bands.XXXXXX)
  run() { echo "== $*" >&2; "$@" | tee -a "$out"; }
  run "$bin/app_bench" "$bands"
  run "$bin/bare_gl" "$bands"
  rm -f "$bands"
  run "$bin/publish_bench"
  run "$bin/sound_bench"
  run "$bin/startup_bench" "$bin/visualizer"
  run "$bin/steady_bench" "$frames"
  exit 0
fi

frames=${1:-100000}
bash scripts/build.sh bench -DBUILD_BENCH=ON -- visualizer samples app_bench bare_gl publish_bench \
  sound_bench startup_bench steady_bench frame_counter

out=$(mktemp /tmp/bench-results.XXXXXX)
trap 'rm -f "$out"' EXIT
scripts/headless-session.sh run -- "$0" --inside "$frames" "$out" >/dev/null

echo
echo "| Benchmark | Measured | Goal | Verdict |"
echo "|---|---|---|---|"
# The frame-cost rows: the application against the bare GL program, per layout.
awk '
  $1 == "FPS" && $2 == "app"  { app[$3] = $4; nopanel[$3] = $5; order[++n] = $3 }
  $1 == "FPS" && $2 == "bare" { bare[$3] = $4 }
  END {
    for (i = 1; i <= n; ++i) {
      k = order[i]
      if (!(k in bare) || bare[k] == 0) continue
      r = app[k] / bare[k]; rp = nopanel[k] / bare[k]
      printf "| frame cost, layout %s | %.1f fps vs bare GL %.1f fps: %.2f (panels hidden: %.1f fps, %.2f) | >= 0.9 | %s |\n",
        k, app[k], bare[k], r, nopanel[k], rp, (r >= 0.9 ? "met" : "missed")
    }
  }' "$out"
grep '^RESULT |' "$out" | sed 's/^RESULT //'
