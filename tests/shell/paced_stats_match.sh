#!/usr/bin/env bash
# Paced frames change how many frames are drawn, not the game: a scripted
# game run with frames back to back (1 ms each, as a fast machine spins) and
# again waiting for work between frames gives the same figures at every tick.
# Usage: paced_stats_match.sh ZOR_HEADLESS
set -euo pipefail
keys='@100-104:P,@300-900:W+SPACE,@950-1400:O+SPACE,@1500-2200:Q+W+SPACE'
# One line per tick: the first frame that shows it, without the frame number
# and the clock reading (both follow the frames, not the ticks).
perTick() {
  "$1" --frame-ms 1 --until-tick 2400 --stats --keys "$keys" $2 |
    awk '$2 != "tick=0" && $2 != last { last = $2; sub(/^frame=[0-9]+ /, ""); sub(/ due=[0-9]+/, ""); print }'
}
spinning=$(perTick "$1" "")
paced=$(perTick "$1" --paced)
frames=$("$1" --frame-ms 1 --until-tick 2400 --stats --keys "$keys" --paced | wc -l)
if [ "$spinning" != "$paced" ]; then
  echo "per-tick figures differ between spinning and paced frames:"
  diff <(echo "$spinning") <(echo "$paced") | head -n 6
  exit 1
fi
ticks=$(echo "$paced" | wc -l)
# A paced frame is drawn for a tick or for one of the script's eight key
# changes, never in between.
if [ "$frames" -gt $((ticks + 8)) ]; then
  echo "paced run drew $frames frames for $ticks ticks"
  exit 1
fi
echo "paced and spinning frames: the same figures at each of $ticks ticks; $frames paced frames"
