#!/usr/bin/env bash
# Network play between zor.exe under Wine and the Linux harness on loopback.
# The Linux copy starts a game, flies and fires, then stops; the Windows copy
# watches in its attract world. Screenshots of the Windows window with F3 held
# show its rock checksum, to be found among the Linux copy's per-frame stats.
# Both copies use two free UDP ports; Wine runs in a prefix of its own.
# Usage: tools/wine-net-play.sh EXE HEADLESS OUT_DIR
set -u
exe=$1; headless=$2; out=$3
mkdir -p "$out"
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
zor_wine_begin display
linux_port=$(zor_free_udp_port)
windows_port=$((linux_port + 1))

wine "$exe" 127.0.0.1 "$windows_port" 127.0.0.1 "$linux_port" 28800 >"$out/wine.log" 2>&1 & gp=$!
# The connection notice: answer it as a player would.
for _ in $(seq 100); do
  box=$(xdotool search --class zor.exe 2>/dev/null | tail -n1)
  [ -n "$box" ] && break; sleep 0.2
done
sleep 1; xdotool windowactivate --sync "$box" >/dev/null 2>&1; xdotool key Return; sleep 0.5

keys="@600-604:P,@700-2200:O,@900-3000:W"
for t in $(seq 720 60 2160); do keys="$keys,@$t-$((t + 4)):P"; done
"$headless" --frame-ms 0 --stats --until-tick 5200 --keys "$keys" -- 127.0.0.1 "$linux_port" 127.0.0.1 "$windows_port" 28800 \
  >"$out/linux-stats.txt" 2>"$out/linux.log" & hp=$!

# After the firing has stopped, hold F3 in the Windows window and take shots.
sleep 45
win=$(xdotool search --class zor.exe 2>/dev/null | while read -r w; do
  xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable' && echo "$w"; done | tail -n1)
xdotool windowactivate --sync "$win" >/dev/null 2>&1
xdotool keydown F3
for k in 1 2 3 4 5 6; do
  sleep 1.5
  xwd -root -silent | convert xwd:- "$out/f3-$k.png"
done
xdotool keyup F3
wait "$hp"; echo "linux harness exit status: $?"
wmctrl -i -c "$win" 2>/dev/null
for _ in $(seq 50); do kill -0 "$gp" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$gp" 2>/dev/null; then kill "$gp"; echo "zor.exe killed"; else wait "$gp"; echo "zor.exe exit status: $?"; fi
