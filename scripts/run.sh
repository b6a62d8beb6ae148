#!/usr/bin/env bash
# Builds Velmorant and starts it on a local demo data folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
VELM_BUILD_DIR=$root/build bash "$root/scripts/build.sh" --target Velmorant
exec "$root/build/apps/Velmorant" "$@"
