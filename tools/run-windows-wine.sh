#!/usr/bin/env bash
# Runs zor.exe under Wine on a private Xvfb display: waits, types keys, takes a
# screenshot, closes the window as a player would and reports the exit status.
# Wine runs in a prefix of its own in a temporary folder, with the log there.
# Usage: tools/run-windows-wine.sh EXE OUT.png SECONDS [KEYS] [-- GAME ARGS]
# Exits 0 when the game ended with its normal status 1; 77 when Wine is absent.
set -u
exe=$1; shot=$2; secs=$3; shift 3
keys=""
if [ $# -gt 0 ] && [ "$1" != "--" ]; then keys=$1; shift; fi
[ "${1:-}" = "--" ] && shift
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
zor_wine_begin display
wine "$exe" "$@" >"$ZOR_WINE_LOGS/zor.log" 2>&1 & gp=$!
sleep "$secs"
win=$(xdotool search --class zor.exe 2>/dev/null | while read -r w; do
  xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$w"; done | tail -n1)
if [ -n "$keys" ] && [ -n "$win" ]; then
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  for k in $keys; do xdotool keydown --window "$win" "$k"; sleep 0.3; xdotool keyup --window "$win" "$k"; sleep 0.2; done
  sleep 2
fi
xwd -root -silent | convert xwd:- "$shot"
[ -n "$win" ] && xwininfo -id "$win" | awk '/Width:|Height:|Absolute upper-left/'
if [ -n "$win" ]; then wmctrl -i -c "$win" 2>/dev/null || xdotool windowclose "$win"; fi
rc=124
for _ in $(seq 50); do kill -0 "$gp" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$gp" 2>/dev/null; then kill "$gp"; else wait "$gp"; rc=$?; fi
echo "zor.exe exit status: $rc (log: $ZOR_WINE_LOGS/zor.log)"
[ "$rc" -eq 1 ]
