#!/usr/bin/env bash
# Builds the sound and event unit tests with ThreadSanitizer into build-tsan/
# and runs each once. They need no desktop: the sound
# tests pull the mixer by hand or through the silent sink's real-time thread.
# Fails on a failing test or on any race report.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-tsan
# The sound and event tests; whichever of them this tree has.
wanted=(sound_tests kit_core_tests keys_test)

targets=()
for t in "${wanted[@]}"; do
  grep -q -r -E "kit_add_test\($t( |$)" --include=CMakeLists.txt tests && targets+=("$t")
done
[ ${#targets[@]} -gt 0 ] || { echo "tsan: none of ${wanted[*]} is a test here" >&2; exit 1; }
# clang at -O1 with line tables, as the AddressSanitizer pass: far quicker to build than g++ -O2 -g.
CC=clang CXX=clang++ bash scripts/build.sh tsan -DENABLE_TSAN=ON -DBUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -- "${targets[@]}"

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:exitcode=66
# Kernels with more address randomisation (vm.mmap_rnd_bits above 28) leave
# ThreadSanitizer no room for its shadow memory; the tests run with
# randomisation off for their own processes, which changes nothing else.
run=()
if setarch "$(uname -m)" -R true 2>/dev/null; then run=(setarch "$(uname -m)" -R); fi

failed=0
for t in "${targets[@]}"; do
  echo "tsan: $t"
  "${run[@]}" "$build/tests/$t" --gtest_brief=1 || { echo "tsan: $t failed" >&2; failed=1; }
done
exit $failed
