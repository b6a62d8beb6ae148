#!/usr/bin/env bash
# Several writers on one data folder for a while (10 minutes unless given in
# seconds), one killed (SIGKILL) and started again every few seconds: every
# save a writer was told went through stays on its row, no request is there
# twice or missing, no writer is told of damage. Run by hand, not in CI:
#   scripts/soak-two-stations.sh [seconds] [build folder]
# Syncing follows VELM_SYNC_WRITES (the test programs' default: off; a
# kill loses nothing the kernel holds either way).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build=${2:-$root/build}
export QT_QPA_PLATFORM=offscreen
VELM_TWO_STATION_SOAK_SECONDS=$seconds "$build/src/requests/velm_requests_tests" \
  --gtest_filter=TwoStations.SoakWithKills
