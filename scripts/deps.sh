#!/usr/bin/env bash
# Installs the Debian packages the build needs. As root it runs apt-get; otherwise it
# prints the exact command to run and stops.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libsqlite3-dev libglm-dev libbullet-dev librecast-dev libsdl2-dev
  libegl-dev libgles-dev libgl1-mesa-dri libegl1-mesa libstb-dev fonts-dejavu-core
  libgtest-dev libgmock-dev xvfb xauth
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null || {
  apt-get update >/dev/null
  apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
}
