#!/usr/bin/env bash
# Builds everything and runs every test; exits non-zero on any failure.
#  1. Everything with g++, optimised, and all its tests.
#  2. The table engine and the readers of outside input with clang under
#     AddressSanitizer and UBSan, their tests, and the libFuzzer targets, each
#     run briefly over its seeds.
# Phases print their times. VELM_SKIP_SANITIZE=1 skips the second.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs=${VELM_JOBS:-$(nproc)}
started=$(date +%s)
phase() {  # phase NAME COMMAND...: runs one phase and prints its times
  local name=$1
  shift
  local TIMEFORMAT="== $name: real %R s, user %U s, sys %S s"
  time "$@"
  echo "== after $name: $(( $(date +%s) - started )) s in all"
}

# No debug information (nothing here reads it: a third of the compile time)
# and -O1 (the tests time nothing). Other build folders keep -O2 -g.
# Unity files: each batch of sources parses the Qt headers once, which
# halves a cold build; sources that cannot share one are listed in
# cmake/unity-alone.txt.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
phase "build" env VELM_BUILD_DIR="$root/build" bash "$root/scripts/build.sh" "${unity[@]}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG"
phase "tests" bash -c "cd '$root/build' && ctest --output-on-failure -j '$jobs' --timeout 600"

if [ "${VELM_SKIP_SANITIZE:-0}" != 1 ]; then
  # -O1 runs the tests several times faster than -O0 and still reports
  # every fault the sanitizers know; line tables are enough for the stacks.
  phase "sanitizer and fuzz build" env VELM_BUILD_DIR="$root/build-sanitize" VELM_TARGETS=velm_sanitized \
    bash "$root/scripts/build.sh" "${unity[@]}" -DCMAKE_CXX_COMPILER=clang++ -DVELM_SANITIZE=ON -DVELM_FUZZ=ON \
    -DVELM_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only"
  phase "sanitizer tests" bash -c "cd '$root/build-sanitize' && ASAN_OPTIONS=detect_leaks=1 \
    ctest --output-on-failure -j '$jobs' --timeout 900 -L sanitized"
  phase "fuzz smoke" bash "$root/scripts/fuzz-smoke.sh" "$root/build-sanitize"
fi
