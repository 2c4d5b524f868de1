#!/usr/bin/env bash
# Installs Wine, a virtual display and a small window manager, with the X and
# picture tools the Wine scripts and tests use, to run the Windows build on Linux.
set -euo pipefail
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
need=""
for p in wine wine64 xvfb xdotool x11-utils x11-apps imagemagick openbox wmctrl; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
done
if [ -n "$need" ]; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq $need
fi
