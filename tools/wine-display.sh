# Sourced by the Wine scripts: checks for Wine, starts a private Xvfb display
# with a window manager and prepares the Wine prefix. Sets xp and wp (the
# display's and window manager's process ids) for the caller to end.
command -v wine >/dev/null 2>&1 || { echo "wine is not installed (tools/install-wine.sh)"; exit 77; }
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-/tmp/zor-wine-prefix}
n=$((500 + RANDOM % 400))
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xp=$!
export DISPLAY=":$n"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & wp=$!
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
