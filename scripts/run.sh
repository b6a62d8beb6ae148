#!/usr/bin/env bash
# Builds Velmorant and starts it on a local demo data folder.
#
# The demo installation lives in $VELM_DEMO_ROOT (default build/demo): a local
# root (the report templates, the delivered database Velmor/ZodeR and the
# practice databases) and a shared data root holding Velmor/DATA53, filled
# with the first practice database on the first run. Its drive table is
# written to $VELM_DEMO_ROOT/Installation.ini; set VELM_INSTALLATION_INI to
# start on an installation of your own instead (see "Drive table" in the
# README). Remove build/demo to start again from scratch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build=$root/build
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${VELM_JOBS:-$(nproc)}" --target Velmorant Velcourier Tamberfix velmgen

if [ -z "${VELM_INSTALLATION_INI:-}" ]; then
  demo=${VELM_DEMO_ROOT:-$build/demo}
  mkdir -p "$demo/local/Velmor/Report" "$demo/share"
  cp -r "$root/data/report/EN" "$root/data/report/FR" "$demo/local/Velmor/Report/"
  gen=$build/src/schema/velmgen
  # What an earlier run wrote stays, with the data entered since.
  [ -d "$demo/local/Velmor/ZodeR" ] || "$gen" delivered "$demo/local/Velmor/ZodeR"
  for n in 1 2; do
    [ -d "$demo/local/Velmor/DataDemo/Demo$n" ] || "$gen" demo "$demo/local/Velmor/DataDemo/Demo$n" $n EN
  done
  # The maintenance action runs the structure tool from the local installation.
  mkdir -p "$demo/local/Velmor/TOOLS" && cp "$gen" "$demo/local/Velmor/TOOLS/velmgen"
  [ -d "$demo/share/Velmor/DATA53" ] || "$gen" demo "$demo/share/Velmor/DATA53" 1 EN
  cat >"$demo/Installation.ini" <<INI
[Drives]
Root1=$demo/local/
Root2=$demo/share/
INI
  export VELM_INSTALLATION_INI=$demo/Installation.ini
fi
exec "$build/apps/Velmorant" "$@"
