#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need on Debian 12.
# Safe to run again: apt skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  clang lld libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libsodium-dev libcurl4-openssl-dev libfreexl-dev libxlsxwriter-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-dbfread python3-dbf pgdbf libdbd-xbase-perl
  poppler-utils xvfb xauth fonts-dejavu-core fontconfig
  libreoffice-writer-nogui libreoffice-calc-nogui
  openssl dovecot-core dovecot-pop3d python3-aiosmtpd
  libreadstat-dev python3-openpyxl python3-xlrd gnumeric pspp
  xdotool php-cli chromium chromium-driver python3-selenium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
