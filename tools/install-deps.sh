#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the demo need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpng-dev zlib1g-dev libtiff-dev pngcheck libjpeg-dev
  libcups2-dev libcupsimage2-dev cups cups-client cups-bsd cups-filters
  nlohmann-json3-dev libsnmp-dev snmpd snmp libusb-1.0-0-dev
  clang-14 lld-14 llvm-14 libclang-rt-14-dev
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core dbus dbus-daemon dbus-bin imagemagick
  locales desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl xvfb xauth x11-utils
  python3
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
