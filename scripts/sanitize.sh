#!/usr/bin/env bash
# Builds everything with clang's AddressSanitizer and UBSan into build-asan/,
# runs the unit tests, then inside the headless session the
# desktop tests and the real program: set-up, about two seconds of frames,
# SIGTERM. Fails on any failing test, sanitizer report or leak in our code,
# or when the program does not end with status 0.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-asan

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_init_order=1:detect_stack_use_after_return=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The part that needs the headless session.
if [ "${1:-}" = --in-session ]; then
  # Mesa's driver and PipeWire's ALSA plugin are loaded and unloaded at run
  # time; once unloaded, what they keep for the process looks leaked and
  # cannot be told apart by library. Loading them up front keeps them mapped.
  preload=
  for lib in /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so /usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pipewire.so; do
    [ -e "$lib" ] && preload=${preload:+$preload:}$lib
  done
  export LD_PRELOAD=$preload ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0
  failed=0
  ctest --test-dir "$build" --output-on-failure -L desktop || failed=1

  log=$(mktemp /tmp/visualizer-asan.XXXXXX)
  trap 'rm -f "$log"' EXIT
  "$build/bin/visualizer" >"$log" 2>&1 &
  pid=$!
  # Frames start once the window shows; under the sanitizers on two busy
  # cores that may take many seconds, and a SIGTERM before the kit's signal
  # handlers are in place would end it with status 143.
  for _ in $(seq 600); do
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep "${RUN_SECONDS:-2}"
  kill -TERM "$pid" 2>/dev/null || true
  # Exit under ASan with llvmpipe is slow, but not this slow.
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { echo "sanitize: visualizer still running 30 s after SIGTERM" >&2; kill -KILL "$pid"; }
  status=0
  wait "$pid" || status=$?
  if [ "$status" != 0 ] || grep -q -E 'Sanitizer|runtime error:' "$log"; then
    echo "sanitize: visualizer ended with status $status:" >&2
    cat "$log" >&2
    failed=1
  else
    echo "sanitize: visualizer ran, took SIGTERM and ended with status 0, no sanitizer report"
  fi
  exit $failed
fi

# clang, -O1 and line tables only: what the sanitizers need for their reports,
# at less than half the compile time of g++ -O2 -g. No benchmarks: nothing
# here runs them.
CC=clang CXX=clang++ bash scripts/build.sh asan -DENABLE_ASAN=ON -DENABLE_UBSAN=ON -DBUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
ctest --test-dir "$build" --output-on-failure -LE desktop -j"${JOBS:-$(nproc)}"
scripts/headless-session.sh run -- bash scripts/sanitize.sh --in-session
