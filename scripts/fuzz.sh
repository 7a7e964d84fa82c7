#!/usr/bin/env bash
# Builds the sound loader's fuzzer (clang, AddressSanitizer and UBSan) into
# build-fuzz/ and runs it over a copy of the seed corpus for a bounded time.
# Fails on any crash, sanitizer report, leak or hang (the input that did it is
# kept in build-fuzz/fuzz/artifacts/), and when any input of the grown corpus
# makes the loader print: a refused file must give only the player's one line.
#
#   scripts/fuzz.sh [SECONDS=60] [more libFuzzer flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=build-fuzz

CC=clang CXX=clang++ bash scripts/build.sh fuzz -DENABLE_FUZZING=ON -DENABLE_ASAN=ON -DENABLE_UBSAN=ON \
  -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF -- sound_loader_fuzz

work=$(mktemp -d /tmp/sound-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$build/fuzz/artifacts"
cp fuzz/corpus/* "$work/corpus/"

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:print_stacktrace=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Inputs up to 16 KB: room to grow past the seeds, small enough to stay fast.
fuzzer=$build/fuzz/sound_loader_fuzz
"$fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$build/fuzz/artifacts/" "$@" "$work/corpus"

# Replay every input once and keep what did not come from libFuzzer itself.
find "$work/corpus" -type f -print0 | xargs -0 -n 500 "$fuzzer" >"$work/replay.log" 2>&1
if grep -v -E '^(INFO: |Running: |Executed |\*\*\*|$)|: Running [0-9]+ inputs' "$work/replay.log" >"$work/printed.log"; then
  echo "fuzz: decoding printed to the console:" >&2
  head -20 "$work/printed.log" >&2
  exit 1
fi
echo "fuzz: $(find "$work/corpus" -type f | wc -l) corpus inputs replayed, none printed"
