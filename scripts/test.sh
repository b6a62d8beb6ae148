#!/usr/bin/env bash
# Builds everything and runs every test; exits non-zero on any failure.
# Then builds the non-GUI layers with AddressSanitizer/UBSan and runs their tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs=${VELM_JOBS:-$(nproc)}

VELM_BUILD_DIR=$root/build bash "$root/scripts/build.sh"
(cd "$root/build" && ctest --output-on-failure -j "$jobs" --timeout 600)

if [ "${VELM_SKIP_SANITIZE:-0}" != 1 ]; then
  VELM_BUILD_DIR=$root/build-asan bash "$root/scripts/build.sh" \
    -DVELM_GUI=OFF -DVELM_BUILD_BENCH=OFF -DVELM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  (cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs" --timeout 900)
fi
