#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing FENRIK need, when missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libglu1-mesa-dev
  libboost-dev libpugixml-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev librapidcheck-dev
  xvfb xauth colord-data locales fonts-dejavu-core python3 desktop-file-utils
  file dpkg-dev libqcustomplot-dev libqcustomplot2.1-qt6 qt6-svg-dev zlib1g-dev
  lintian appstream gzip passwd util-linux clang-14 poppler-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
