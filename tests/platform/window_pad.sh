#!/usr/bin/env bash
# The SDL game's real window on a private Xvfb display, played with a virtual
# game pad plugged in after start: Start starts a game, the stick turns, A
# fires, Start pauses (the picture stands still) and resumes (it moves
# again); the high score is written to $XDG_DATA_HOME at the close, the
# next run starts from it, and a damaged file is reported with its place.
# Usage: window_pad.sh ZOR VIRTUAL_PAD_LIBRARY [SHOT_DIR]
# Exit status 77 (skipped) when Xvfb, openbox, xdotool or ImageMagick is missing.
set -u
zor=$1
shim=$2
shots=${3:-}
for tool in Xvfb openbox xdotool xprop import compare; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
WAIT_SECONDS=60

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
end=$((SECONDS + WAIT_SECONDS)); while [ ! -s "$work/display" ] && [ $SECONDS -lt $end ]; do sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
end=$((SECONDS + WAIT_SECONDS))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || [ $SECONDS -ge $end ]; do sleep 0.05; done
export SDL_AUDIODRIVER=dummy
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
pad="$work/pad"
export ZOR_VIRTUAL_PAD="$pad"

failed=0
fail() { echo "FAIL: $*"; failed=1; }
window_of() {
  local w end=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $end ]; do
    w=$(xdotool search --all --onlyvisible --pid "$1" --classname zor 2>/dev/null | tail -n1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}
shot() {
  import -window "$window" "$work/$1.png" 2>/dev/null
  [ -n "$shots" ] && cp "$work/$1.png" "$shots/$1.png"
  return 0
}
differs() { ! compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>/dev/null; }
hold() { echo "$1" >"$pad"; sleep "$2"; }
# SDL turns the terminate signal into a quit, as the close button does.
close_and_wait() {
  kill -TERM "$1"
  local end=$((SECONDS + WAIT_SECONDS))
  while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
}

# --- run 1: the pad is plugged in after the start, and plays ---
LD_PRELOAD="$shim" "$zor" </dev/null >/dev/null 2>"$work/run1.err" &
game=$!
pids+=($game)
window=$(window_of "$game") || { echo "FAIL: no window appeared"; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null
sleep 2
hold "- 0 0 0" 1
shot title
hold "START 0 0 0" 0.4
hold "- 0 0 0" 1.5
shot started
differs title started || fail "Start on the pad did not change the title picture"
# Fly: turn with the stick, thrust on the trigger, then pause and resume.
hold "- -32767 0 32767" 1.5
hold "- -32767 0 0" 1
shot flying
hold "START -32767 0 0" 0.3
hold "- 0 0 0" 1
shot paused1
sleep 1
shot paused2
differs paused1 paused2 && fail "the picture moved while paused"
hold "START 0 0 0" 0.3
hold "- -32767 0 0" 0.5
shot resumed1
sleep 0.5
shot resumed2
differs resumed1 resumed2 || fail "the picture stood still after resuming"
# Spin and fire with A over and over until the rocks give points.
end=$((SECONDS + 20))
while [ $SECONDS -lt $end ]; do
  hold "A -32767 0 0" 0.12
  hold "- -32767 0 0" 0.12
done
shot fired
hold "detach" 1
close_and_wait "$game"
kept=$(sed -n 's/^score //p' "$XDG_DATA_HOME/zor/highscore" 2>/dev/null)
[ "${kept:-0}" -gt 0 ] || fail "no high score was kept in $XDG_DATA_HOME/zor/highscore: $(cat "$XDG_DATA_HOME/zor/highscore" 2>&1)"

# --- run 2: starts from the kept high score and leaves it ---
"$zor" </dev/null >/dev/null 2>"$work/run2.err" &
game=$!
pids+=($game)
window=$(window_of "$game") || { echo "FAIL: no window appeared the second time"; exit 1; }
sleep 3
shot second_title
close_and_wait "$game"
[ "$(sed -n 's/^score //p' "$XDG_DATA_HOME/zor/highscore")" = "${kept:-}" ] || fail "the second run lost the high score"
[ -s "$work/run2.err" ] && fail "the second run complained: $(cat "$work/run2.err")"

# --- run 3: a damaged file gives the defaults and a line naming it ---
printf 'zor high score 1\nscore lots\n' >"$XDG_DATA_HOME/zor/highscore"
"$zor" </dev/null >/dev/null 2>"$work/run3.err" &
game=$!
pids+=($game)
window=$(window_of "$game") || { echo "FAIL: no window appeared the third time"; exit 1; }
sleep 1
close_and_wait "$game"
grep -q "high score file $XDG_DATA_HOME/zor/highscore is damaged; using the defaults" "$work/run3.err" ||
  fail "no line for the damaged high score: $(cat "$work/run3.err")"

[ $failed = 0 ] && echo "window and pad: started, flew, fired (high score $kept kept), paused, resumed, damaged file reported"
exit $failed
