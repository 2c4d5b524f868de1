#!/usr/bin/env bash
# zor.exe under Wine with the player's own keys: Enter starts a game, Escape
# pauses it (the picture stands still) and resumes it, the arrows fly; the
# minus key writes the settings to %APPDATA%\ZOR\settings.txt, and the next
# run reads them back (the volume key goes on from the kept level).
# Screenshots of the client area are left in OUT_DIR.
# Usage: player_keys_test.sh ZOR_EXE OUT_DIR
set -u
exe=$1; out=$2
mkdir -p "$out"
rm -f "$out"/*.png
for c in Xvfb openbox xdotool xwininfo xwd wmctrl convert compare; do
  command -v "$c" >/dev/null 2>&1 || { echo "$c is missing (tools/install-wine.sh installs it)"; exit 77; }
done
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-env.sh"
zor_wine_begin display

failed=0
fail() { echo "FAIL: $*"; failed=1; }
press() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; sleep "${2:-0.5}"; }
shot() { xwd -silent -id "$win" | convert xwd:- "$out/$1.png"; }
changed() { compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 | cut -d' ' -f1; }
start_game() {
  wine "$exe" >"$ZOR_WINE_LOGS/zor$1.log" 2>&1 &
  game=$!
  win=""
  for _ in $(seq 150); do
    win=$(xdotool search --class zor.exe 2>/dev/null | while read -r w; do
      xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$w"; done | tail -n1)
    [ -n "$win" ] && break
    sleep 0.2
  done
  [ -n "$win" ] || { fail "no window appeared"; exit 1; }
  sleep 3
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  sleep 0.5
}
close_game() {
  wmctrl -i -c "$win" 2>/dev/null || xdotool windowclose "$win"
  for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill "$game" 2>/dev/null
  wait "$game" 2>/dev/null
}
settings_file() { find "$WINEPREFIX/drive_c/users" -path '*/ZOR/settings.txt' 2>/dev/null | head -n1; }

start_game 1
press Return 2.5
press Up 0.2
shot flying
press Escape 1
shot paused-a
sleep 1
shot paused-b
[ "$(changed paused-a paused-b)" = 0 ] || fail "the picture moved while paused"
press Escape 0.2
xdotool keydown Left; sleep 1; xdotool keyup Left
shot resumed-a
sleep 0.7
shot resumed-b
[ "$(changed resumed-a resumed-b)" != 0 ] || fail "the picture stood still after resuming"
[ "$(changed flying resumed-a)" != 0 ] || fail "Enter and the arrows did not start and fly a game"
press minus
close_game
file=$(settings_file)
[ -n "$file" ] || fail "no settings file in %APPDATA%\\ZOR"
[ -n "$file" ] && { grep -q '^volume 7' "$file" || fail "the settings file does not hold volume 7: $(cat "$file")"; }

# The next run goes on from the kept level.
start_game 2
press minus
close_game
[ -n "$file" ] && { grep -q '^volume 6' "$file" || fail "the second run did not read the kept volume: $(cat "$file")"; }

[ "$failed" -eq 0 ] && echo "player keys under Wine: Enter, arrows, pause and kept settings as expected"
exit "$failed"
