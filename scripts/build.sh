#!/usr/bin/env bash
# Installs what is missing, then configures and builds one configuration in
# the folder named for it: release in build/, any other NAME in build-NAME/.
# The options go to cmake as they are (CC and CXX pick the compiler); the
# names after -- are the targets to build (all by default). The compiler's
# output goes to the folder's build.log and is shown only on failure.
#   scripts/build.sh [NAME [-DOPTION=VALUE...]] [-- TARGET...]
# JOBS (default: the number of cores) is the job count of every build.
set -euo pipefail
cd "$(dirname "$0")/.."
name=release
if [ $# -gt 0 ] && [ "$1" != -- ]; then name=$1; shift; fi
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
[ $# -gt 0 ] && shift
targets=()
for t in "$@"; do targets+=(--target "$t"); done
build=build
[ "$name" = release ] || build=build-$name

bash scripts/install-deps.sh
mkdir -p "$build"
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" &&
       cmake --build "$build" -j"${JOBS:-$(nproc)}" "${targets[@]}"; } >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log" >&2
  echo "build failed; the whole log is in $build/build.log" >&2
  exit 1
fi
