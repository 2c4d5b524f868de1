#!/usr/bin/env bash
# The game's window on an X11 desktop, on a private Xvfb display with a window
# manager: the window class the desktop entry names, no maximise in the Motif
# hints, shown once at the centred place (no jump), black where it grows
# before the next frame, a second copy beside the first, fullscreen by F11,
# Alt+Enter and the window manager, left by Escape and F11, and Escape
# pressed with no game window aborting the connection attempt.
# Usage: desktop_window.sh ZOR DESKTOP_ENTRY
# Exit status 77 (skipped) when Xvfb, openbox, xdotool, xprop or ImageMagick is missing.
set -u
zor=$1
entry=$2
for tool in Xvfb openbox xdotool xprop xwininfo xdpyinfo import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

# Waits are for events, not for speed: a busy machine may take long to start
# the game, so each wait ends on its event or after a generous deadline.
WAIT_SECONDS=60

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody else uses: Xvfb picks it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
end=$((SECONDS + WAIT_SECONDS)); while [ ! -s "$work/display" ] && [ $SECONDS -lt $end ]; do sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
end=$((SECONDS + WAIT_SECONDS))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || [ $SECONDS -ge $end ]; do sleep 0.05; done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "FAIL: the window manager did not start on $DISPLAY: $(cat "$work/openbox.log")"
  exit 1
fi
export SDL_AUDIODRIVER=dummy
# The game's settings of its own (the window manager keeps the machine's):
# a fullscreen kept by one run must not start the next.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

failed=0
fail() { echo "FAIL: $*"; failed=1; }


# visible game windows of a process, newest last
windows_of() { xdotool search --all --onlyvisible --pid "$1" --classname zor 2>/dev/null; }
# "x y width height" of a client window on the screen
place_of() {
  xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X/{X=$4}/Absolute upper-left Y/{Y=$4}/Width:/{W=$2}/Height:/{H=$2}END{print X, Y, W, H}'
}
# waits until the process shows a window; prints its id and the first place seen
first_window() {
  local w end=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $end ]; do
    w=$(windows_of "$1" | tail -n1)
    if [ -n "$w" ]; then echo "$w $(place_of "$w")"; return 0; fi
    sleep 0.01
  done
  return 1
}
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n1; }

# --- one copy: class, hints, place ---
"$zor" </dev/null >/dev/null 2>&1 &
first=$!
pids+=($first)
read -r w1 x1 y1 cw1 ch1 < <(first_window "$first") || { echo "FAIL: no window appeared"; exit 1; }
sleep 1.5
read -r x y _ _ < <(place_of "$w1")
[ "$x $y" = "$x1 $y1" ] || fail "the window jumped from $x1,$y1 to $x,$y after it first appeared"

class=$(xprop -id "$w1" WM_CLASS | sed 's/.*= //')
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wanted" ] || fail "the desktop entry names no StartupWMClass"
[ "$class" = "\"$wanted\", \"$wanted\"" ] || fail "window class $class does not match StartupWMClass=$wanted"

# _MOTIF_WM_HINTS: flags, functions, decorations, ...; maximise is function 16, decoration 64
read -r flags functions decorations _ < <(xprop -id "$w1" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
if [ -z "${functions:-}" ]; then
  fail "no Motif hints"
else
  (((flags & 1) != 0 && (functions & 16) == 0)) || fail "Motif functions allow maximise: $flags $functions"
  (((flags & 2) != 0 && (decorations & 64) == 0)) || fail "Motif decorations show maximise: $flags $decorations"
  (((functions & 8) != 0 && (functions & 2) != 0)) || fail "Motif functions lost minimise or resize: $functions"
fi

# The outer window (frame included) is 512 x 384, centred on the screen.
# The window manager sets the frame's extents once it has framed the window;
# on a busy machine that can come late.
frame_extents() {
  local e end=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $end ]; do
    e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep '=' | sed 's/.*= //; s/,//g')
    [ -n "$e" ] && { echo "$e"; return 0; }
    sleep 0.05
  done
  return 1
}
read -r left right top bottom < <(frame_extents "$w1") || { echo "FAIL: the window manager never framed the window"; exit 1; }
ox=$((x - left)); oy=$((y - top)); ow=$((cw1 + left + right)); oh=$((ch1 + top + bottom))
[ "$ow x $oh" = "512 x 384" ] || fail "outer size ${ow}x$oh, not 512x384"
[ "$ox,$oy" = "$(((1280 - 512) / 2)),$(((1024 - 384) / 2))" ] || fail "outer place $ox,$oy is not centred"

# --- a second copy: beside the first, not on top of it ---
"$zor" </dev/null >/dev/null 2>&1 &
second=$!
pids+=($second)
read -r w2 x2 y2 _ _ < <(first_window "$second") || fail "the second copy showed no window"
if [ -n "${w2:-}" ]; then
  sleep 1
  read -r x2 y2 _ _ < <(place_of "$w2")
  shift_x=$((x2 - x)); shift_x=${shift_x#-}
  ((shift_x * 2 >= cw1)) || fail "the second window at $x2,$y2 covers the first at $x,$y"
  kill "$second"
fi

# --- growing while no frame is drawn: the new area is black ---
kill -STOP "$first"
xdotool windowsize "$w1" 800 600
end=$((SECONDS + WAIT_SECONDS))
while [ $SECONDS -lt $end ]; do read -r _ _ cw _ < <(place_of "$w1"); [ "$cw" = 800 ] && break; sleep 0.02; done
sleep 0.3
colour=$(pixel $((x + 700)) $((y + 500)))
[ "$colour" = "#000000" ] || fail "the area the window grew by shows $colour, not black"
kill -CONT "$first"
kill "$first"

# a message box of the connection attempt, once it shows
message_box() {
  local id="" end=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $end ]; do
    id=$(xwininfo -root -tree 2>/dev/null | awk '/"ZOR-3D-NET/{print $1; exit}')
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# --- fullscreen: F11, Escape, Alt+Enter and the window manager's own request ---
# The screen here is 1280 x 1024 (5:4): the frame is 960 x 768, scaled to fill it.
client_size() { xwininfo -id "$1" 2>/dev/null | awk '/Width:/{W=$2}/Height:/{H=$2}END{print W"x"H}'; }
# waits until the client area is SIZE (or, with "not", is no longer SIZE)
wait_size() {
  local w=$1 want=$2 not=${3:-} end=$((SECONDS + WAIT_SECONDS)) now
  while [ $SECONDS -lt $end ]; do
    now=$(client_size "$w")
    if [ -z "$not" ] && [ "$now" = "$want" ]; then return 0; fi
    if [ -n "$not" ] && [ "$now" != "$want" ]; then return 0; fi
    sleep 0.05
  done
  return 1
}
# mean brightness (0 to 1) of a strip of the screen: W x H + X + Y
brightness() { import -window root -crop "$1" -colorspace gray -format '%[fx:mean]' info: 2>/dev/null; }
"$zor" </dev/null >/dev/null 2>&1 &
full=$!
pids+=($full)
if read -r wf _ < <(first_window "$full"); then
  xdotool windowactivate --sync "$wf" >/dev/null 2>&1
  xdotool key F11
  if wait_size "$wf" 1280x1024; then
    sleep 1
    # The ground reaches the bottom corners: scaled to the whole screen, not
    # the frame's own size in a corner.
    for strip in 8x200+0+800 8x200+1272+800; do
      b=$(brightness "$strip")
      awk -v b="${b:-0}" 'BEGIN { exit !(b > 0.05) }' || fail "fullscreen picture does not reach $strip (brightness ${b:-none})"
    done
    xdotool key Escape
    wait_size "$wf" 1280x1024 not || fail "Escape did not leave fullscreen"
  else
    fail "F11 did not make the window fill the screen (client $(client_size "$wf"))"
  fi
  xdotool windowactivate --sync "$wf" >/dev/null 2>&1
  xdotool key alt+Return
  wait_size "$wf" 1280x1024 || fail "Alt+Enter did not make the window fill the screen"
  xdotool key F11
  wait_size "$wf" 1280x1024 not || fail "F11 did not leave fullscreen"
  read -r _ _ cw ch < <(place_of "$wf")
  [ "${cw:-0}" -le 1024 ] && [ "${ch:-0}" -le 768 ] || fail "the window is ${cw}x${ch} after fullscreen, beyond its limits"
  if command -v wmctrl >/dev/null 2>&1; then
    wmctrl -i -r "$wf" -b add,fullscreen
    wait_size "$wf" 1280x1024 || fail "the window manager's fullscreen left the client at $(client_size "$wf")"
  fi
  kill "$full" 2>/dev/null
else
  fail "no window for the fullscreen checks"
fi

# --- Escape anywhere aborts the connection attempt ---
port=$((20000 + RANDOM % 20000))
"$zor" 127.0.0.1 "$port" 127.0.0.1 $((port + 1)) 28800 </dev/null >/dev/null 2>&1 &
net=$!
pids+=($net)
if notice=$(message_box); then
  xdotool windowactivate --sync "$notice" >/dev/null 2>&1
  xdotool key Return
else
  fail "no connection notice"
fi
end=$((SECONDS + WAIT_SECONDS))
while [ $SECONDS -lt $end ] && xwininfo -root -tree 2>/dev/null | grep -q '"ZOR-3D-NET'; do sleep 0.05; done
# Escape is held, with no window of the game focused, until the abort shows.
xdotool keydown Escape
aborted=$(message_box)
xdotool keyup Escape
if [ -n "$aborted" ]; then
  xdotool windowactivate --sync "$aborted" >/dev/null 2>&1
  xdotool key Return
fi
status=""
end=$((SECONDS + WAIT_SECONDS))
while [ $SECONDS -lt $end ]; do kill -0 "$net" 2>/dev/null || { wait "$net"; status=$?; break; }; sleep 0.05; done
[ "$status" = 9 ] || fail "Escape did not abort the connection attempt (exit status ${status:-none, still running})"

[ $failed = 0 ] && echo "desktop window: class, hints, place, growth, second copy, fullscreen and Escape as expected"
exit $failed
