#!/usr/bin/env bash
# Soak (not in CI): runs the real program in a headless session for a number
# of frames or seconds while a script drives the keys through every layout, b
# and t, a receiver counts the published frames and the program's resident
# memory is sampled. Fails when the resident memory grows (last sample more
# than SOAK_RSS_SLACK_KB, default 4096, above the one after the first minute
# of warm-up, or 10 s for short runs), when frames stop reaching the receiver
# for 5 s, or when the program dies.
#   scripts/soak.sh [--frames N | --seconds S]      default --frames 100000
set -euo pipefail
cd "$(dirname "$0")/.."
# The bench configuration's build, in build-bench/.
build=build-bench

if [ "${1:-}" = "--inside" ]; then
  mode=$2 amount=$3
  bin=$build/bin
  log=$(mktemp -d /tmp/soak.XXXXXX)
  "$bin/visualizer" >"$log/app.log" 2>&1 &
  app=$!
  "$bin/frame_counter" ScreenOutput >"$log/frames.log" 2>&1 &
  counter=$!
  cleanup() { kill "$counter" "$app" 2>/dev/null || true; wait "$counter" "$app" 2>/dev/null || true; rm -rf "$log"; }
  trap cleanup EXIT

  win=""
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1) && [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "soak: no window" >&2; exit 1; }
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowactivate --sync "$win" 2>/dev/null || true

  rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$app/status" 2>/dev/null || echo 0; }
  frames() { tail -1 "$log/frames.log" 2>/dev/null | awk '{ print $2 + 0 }'; }
  start=$(date +%s)
  baseline="" lastFrames=0 lastMove=$start step=0 status=0 minRss=0 maxRss=0
  keys=(z a s d f t b)
  while :; do
    now=$(date +%s)
    elapsed=$((now - start))
    kill -0 "$app" 2>/dev/null || { echo "soak: the program died" >&2; status=1; break; }
    key=${keys[step % 7]}
    if [ "$key" = t ] || [ "$key" = b ]; then
      xdotool keydown --window "$win" "$key"; sleep 1; xdotool keyup --window "$win" "$key"
    else
      xdotool key --window "$win" "$key"; sleep 1
    fi
    step=$((step + 1))
    r=$(rss) f=$(frames)
    [ "$f" -gt "$lastFrames" ] && { lastFrames=$f; lastMove=$now; }
    warm=$([ "$mode" = --seconds ] && [ "$amount" -lt 300 ] && echo 10 || echo 60)
    [ -z "$baseline" ] && [ "$elapsed" -ge "$warm" ] && baseline=$r && minRss=$r && maxRss=$r
    [ -n "$baseline" ] && { [ "$r" -lt "$minRss" ] && minRss=$r; [ "$r" -gt "$maxRss" ] && maxRss=$r; }
    if [ $((step % 10)) = 0 ]; then echo "soak: ${elapsed}s, key $key, rss ${r} kB, frames received $f" >&2; fi
    if [ $((now - lastMove)) -ge 5 ]; then echo "soak: frames stopped at $f" >&2; status=1; break; fi
    if [ "$mode" = --seconds ] && [ "$elapsed" -ge "$amount" ]; then break; fi
    if [ "$mode" = --frames ] && [ "$f" -ge "$amount" ]; then break; fi
  done
  last=$(rss)
  slack=${SOAK_RSS_SLACK_KB:-4096}
  if [ -n "$baseline" ] && [ "$last" -gt $((baseline + slack)) ]; then
    echo "soak: resident memory grew from $baseline kB to $last kB" >&2; status=1
  fi
  echo "soak: $(( $(date +%s) - start ))s, $step key steps, frames received $(frames)," \
       "rss after warm-up ${baseline:-?} kB, range ${minRss}-${maxRss} kB, last $last kB:" \
       "$([ $status = 0 ] && echo passed || echo FAILED)"
  exit $status
fi

mode=--frames amount=100000
case "${1:-}" in
  --frames|--seconds) mode=$1; amount=${2:?count}; ;;
  "") ;;
  *) echo "usage: $0 [--frames N | --seconds S]" >&2; exit 2 ;;
esac
bash scripts/build.sh bench -DBUILD_BENCH=ON -- visualizer samples frame_counter
exec scripts/headless-session.sh run -- "$0" --inside "$mode" "$amount"
