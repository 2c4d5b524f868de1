#!/usr/bin/env bash
# Installs Wine, a virtual display and a small window manager, with the X and
# picture tools the Wine scripts and tests use, to run the Windows build on Linux.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/need-packages.sh"
need_packages wine wine64 xvfb xdotool x11-utils x11-apps imagemagick openbox wmctrl
