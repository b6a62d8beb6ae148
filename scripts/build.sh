#!/usr/bin/env bash
# Configures and builds into build/ (or $VELM_BUILD_DIR). Extra arguments go to cmake.
# $VELM_TARGETS: build just these targets (space-separated) instead of all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELM_BUILD_DIR:-$root/build}
jobs=${VELM_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
targets=()
for t in ${VELM_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"
