#!/usr/bin/env bash
# zor.exe under Wine as a player and other programs would treat it, on a
# private display with a window manager:
#   - the window opens and shows the attract world (a picture of many greys);
#   - every way of minimising (ShowWindow, the system command, the window
#     manager) stops the frames, and the process sleeps while iconic; every
#     way of restoring starts them again, whichever way it was minimised;
#   - a resized window goes on drawing at its new size;
#   - F11 and the window manager's fullscreen fill the screen with the picture;
#   - P starts a game; closing the window ends the program with status 1.
# Screenshots of the client area are left in OUT_DIR.
# Usage: window_test.sh ZOR_EXE WINDOW_DRIVER_EXE OUT_DIR
set -u
exe=$1; driver=$2; out=$3
mkdir -p "$out"
rm -f "$out"/*.png
for c in Xvfb openbox xdotool xwininfo xwd wmctrl convert compare; do
  command -v "$c" >/dev/null 2>&1 || { echo "$c is missing (tools/install-wine.sh installs it)"; exit 77; }
done
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-env.sh"
zor_wine_begin display

failed=0
fail() { echo "FAIL: $*"; failed=1; }

wine "$exe" >"$ZOR_WINE_LOGS/zor.log" 2>&1 &
game=$!

# The game's own X window: the viewable one of its class.
win=""
for _ in $(seq 150); do
  win=$(xdotool search --class zor.exe 2>/dev/null | while read -r w; do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$w"; done | tail -n1)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { fail "no window appeared"; exit 1; }
xwininfo -id "$win" | awk '/Width:|Height:/{printf "%s %s  ", $1, $2} END{print ""}'

shot() { xwd -silent -id "$win" | convert xwd:- "$out/$1.png"; }
greys() { convert "$out/$1.png" -colorspace gray -format %k info:; }
changed() { compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 | cut -d' ' -f1; }
state() { wine "$driver" state 2>/dev/null | tr -d '\r'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat"; }
hz=$(getconf CLK_TCK)

# Frames run: two pictures a second and a half apart differ (the attract
# world never stands still). Waits for a window manager that is slow to map.
expect_running() {
  local name=$1
  for _ in $(seq 20); do xwininfo -id "$win" 2>/dev/null | grep -q IsViewable && break; sleep 0.2; done
  sleep 0.5
  shot "$name-a"; sleep 1.5; shot "$name-b"
  local d; d=$(changed "$name-a" "$name-b")
  if [ "${d:-0}" -gt 0 ]; then
    echo "$name: running, $d pixels changed in 1.5 s"
  else
    fail "$name: the picture stands still (frozen)"
  fi
}

# Frames stopped: iconic, and almost no processor time over three seconds.
expect_iconic() {
  local name=$1 s=""
  for _ in $(seq 20); do s=$(state); [ "$s" = iconic ] && break; sleep 0.2; done
  [ "$s" = iconic ] || { fail "$name: the window is not iconic ($s)"; return; }
  sleep 0.5
  local t0 t1; t0=$(cpu_ticks); sleep 3; t1=$(cpu_ticks)
  local ms=$(((t1 - t0) * 1000 / hz))
  echo "$name: iconic, $ms ms of processor time in 3 s"
  [ "$ms" -le 150 ] || fail "$name: the game kept working while iconic ($ms ms in 3 s)"
}

minimise() {
  case $1 in
    show) wine "$driver" show-minimize >/dev/null 2>&1 ;;
    sc) wine "$driver" sc-minimize >/dev/null 2>&1 ;;
    wm) xdotool windowminimize "$win" ;;
  esac
}
restore() {
  case $1 in
    show) wine "$driver" show-restore >/dev/null 2>&1 ;;
    sc) wine "$driver" sc-restore >/dev/null 2>&1 ;;
    wm) wmctrl -i -a "$win" ;;
  esac
}

sleep 3
expect_running attract
levels=$(greys attract-b)
echo "attract world: $levels grey levels"
[ "$levels" -ge 32 ] || fail "the attract world shows only $levels grey levels"
t0=$(cpu_ticks); sleep 2; t1=$(cpu_ticks)
echo "running: $(((t1 - t0) * 1000 / hz)) ms of processor time in 2 s"

# Every way in, every way out.
for how_min in show sc wm; do
  for how_restore in show sc wm; do
    minimise "$how_min"
    expect_iconic "minimised by $how_min"
    restore "$how_restore"
    expect_running "min-$how_min-restore-$how_restore"
  done
done

# A new size gives a new bitmap (a width that is no multiple of 32 included),
# drawn into and shown at once.
xdotool windowsize "$win" 613 450
sleep 1
expect_running resized
size=$(identify -format %wx%h "$out/resized-b.png")
echo "resized client: $size"
[ "$size" != "$(identify -format %wx%h "$out/attract-b.png")" ] || fail "the window did not take the new size"

# Fullscreen: F11 fills the screen with the scaled picture (the ground
# reaches both bottom corners, neither white nor black), F11 leaves it, and
# the window manager's own fullscreen fills the screen the same way.
screen=$(xwininfo -root | awk '/Width:/{W=$2}/Height:/{H=$2}END{print W"x"H}')
sw=${screen%x*}; sh=${screen#*x}
client_of() { xwininfo -id "$win" 2>/dev/null | awk '/Width:/{W=$2}/Height:/{H=$2}END{print W"x"H}'; }
wait_client() { # SIZE, or "not SIZE"
  local want=$1 not=${2:-}
  for _ in $(seq 100); do
    now=$(client_of)
    if [ -z "$not" ] && [ "$now" = "$want" ]; then return 0; fi
    if [ -n "$not" ] && [ "$now" != "$want" ]; then return 0; fi
    sleep 0.1
  done
  return 1
}
fills_screen() {
  local name=$1 strip b
  sleep 1.5
  xwd -silent -root | convert xwd:- "$out/$name.png"
  for strip in "8x120+0+$((sh - 130))" "8x120+$((sw - 8))+$((sh - 130))"; do
    b=$(convert "$out/$name.png" -crop "$strip" +repage -colorspace gray -format '%[fx:mean]' info:)
    awk -v b="${b:-0}" 'BEGIN { exit !(b > 0.05 && b < 0.9) }' ||
      fail "$name: the picture does not fill the screen at $strip (brightness ${b:-none})"
  done
}
xdotool windowactivate --sync "$win" >/dev/null 2>&1
sleep 0.5
xdotool key F11
if wait_client "$screen"; then fills_screen fullscreen-f11; else fail "F11 left the client at $(client_of)"; fi
xdotool key F11
wait_client "$screen" not || fail "F11 did not leave fullscreen"
wmctrl -i -r "$win" -b add,fullscreen
if wait_client "$screen"; then fills_screen fullscreen-manager; else fail "the window manager's fullscreen left the client at $(client_of)"; fi
wmctrl -i -r "$win" -b remove,fullscreen
wait_client "$screen" not || fail "the window manager could not end fullscreen"
sleep 1

# P starts a game: the playing display's lives marks appear at the top left
# (white pixels where the attract display has none).
white_marks() { convert "$out/$1.png" -crop 60x14+0+0 +repage -colorspace gray -threshold 90% -format "%[fx:round(mean*w*h)]" info:; }
shot before-p
xdotool windowactivate --sync "$win" >/dev/null 2>&1
sleep 0.5
xdotool keydown p; sleep 0.3; xdotool keyup p
sleep 3
shot playing
echo "lives marks: $(white_marks before-p) white pixels before P, $(white_marks playing) after"
[ "$(white_marks before-p)" -eq 0 ] || fail "the attract display shows the lives marks"
[ "$(white_marks playing)" -gt 0 ] || fail "P did not start a game"

# Closing the window as a player would.
wmctrl -i -c "$win" 2>/dev/null || xdotool windowclose "$win"
status=124
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game" 2>/dev/null; then kill "$game"; else wait "$game"; status=$?; fi
echo "zor.exe exit status: $status"
[ "$status" -eq 1 ] || fail "closing the window gave exit status $status, not 1"

[ "$failed" -eq 0 ] && echo "window under Wine: all checks passed"
exit "$failed"
