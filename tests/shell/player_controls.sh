#!/usr/bin/env bash
# The real program on the headless backend: the arrow block and the pad give
# the figures the lettered keys give; pause stops frames and ticks like a
# minimise; the high score and the settings are kept in files between runs;
# a damaged file gives the defaults; half volume halves every sample.
# Usage: player_controls.sh ZOR_HEADLESS
set -euo pipefail
h=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# --- one play, three ways of holding the controls ---
letters="300-310:P,400-2000:O,500-900:Q,1200-1500:W,600-5000:P,2100-2110:SPACE,3000-6000:O+W,6500-9000:O+Q,7000-11000:P,9500-9510:SPACE"
arrows="300-310:ENTER,400-2000:UP,500-900:LEFT,1200-1500:RIGHT,600-5000:RCTRL,2100-2110:DOWN,3000-6000:UP+RIGHT,6500-9000:UP+LEFT,7000-11000:RCTRL,9500-9510:DOWN"
pad="300-310:PAD_START,400-2000:PAD_RT,500-900:STICK_LEFT,1200-1500:PAD_RIGHT,600-5000:PAD_A,2100-2110:PAD_X,3000-6000:PAD_B+STICK_RIGHT,6500-9000:STICK_UP+PAD_LEFT,7000-11000:PAD_A,9500-9510:PAD_Y"
# Layout 1, started with Q or with Back: W thrusts, O and P turn, Q fires.
letters1="300-310:Q,400-2000:W,500-900:O,1200-1500:P,600-3000:Q"
pad1="300-310:PAD_BACK,400-2000:PAD_UP,500-900:PAD_LEFT,1200-1500:STICK_RIGHT,600-3000:PAD_A"
"$h" --frames 12000 --stats --no-audio --keys "$letters" >"$work/letters.txt" &
"$h" --frames 12000 --stats --no-audio --keys "$arrows" >"$work/arrows.txt" &
"$h" --frames 12000 --stats --no-audio --keys "$pad" >"$work/pad.txt" &
"$h" --frames 4000 --stats --no-audio --keys "$letters1" >"$work/letters1.txt" &
"$h" --frames 4000 --stats --no-audio --keys "$pad1" >"$work/pad1.txt" &
wait
grep -q ' mode=0 ' "$work/letters.txt" || fail "the lettered play never started a game"
grep -q 'score=[1-9]' "$work/letters.txt" || fail "the lettered play scored nothing"
cmp -s "$work/letters.txt" "$work/arrows.txt" || fail "the arrow block's figures differ from the letters' figures"
cmp -s "$work/letters.txt" "$work/pad.txt" || fail "the pad's figures differ from the letters' figures"
cmp -s "$work/letters1.txt" "$work/pad1.txt" || fail "Back and the pad in layout 1 differ from Q and the letters"

# --- pause: Escape, Pause and Start, each pressed twice in play ---
for key in ESCAPE PAUSE PAD_START; do
  "$h" --frames 700 --stats --no-audio --keys "300-310:P,400:$key,600:$key" >"$work/pause.txt"
  awk -v key="$key" '
    { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
    { f = v["frame"] }
    { now = v["tick"] " " v["heading"] " " v["checksum"] }
    f == 401 { frozen = now }
    f > 401 && f < 600 && now != frozen { moved++ }
    f > 600 && v["tick"] - tick > 64 { jumps++ }
    f > 600 && v["mode"] != 0 { left = 1 }
    { tick = v["tick"] }
    END {
      if (moved) { print key ": the world moved while paused"; bad = 1 }
      if (jumps != 1) { print key ": expected one jump over the paused time, got " jumps + 0; bad = 1 }
      if (left) { print key ": the game did not go on after the pause"; bad = 1 }
      exit bad
    }' "$work/pause.txt" || failed=1
done
# On the title Escape pauses nothing: the attract world goes on.
"$h" --frames 200 --stats --no-audio --keys "100:ESCAPE" >"$work/title.txt"
"$h" --frames 200 --stats --no-audio >"$work/title_plain.txt"
cmp -s "$work/title.txt" "$work/title_plain.txt" || fail "Escape on the title changed the attract world"

# --- the high score across two runs, and a damaged file ---
store="$work/store"
"$h" --frames 3000 --stats --no-audio --store "$store" --keys "$letters" >"$work/run1.txt"
best=$(awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^hiscore=/) { split($i, kv, "="); h = kv[2] } } END { print h + 0 }' "$work/run1.txt")
[ "$best" -gt 0 ] || fail "the first run made no high score"
grep -qx "score $best" "$store/highscore" || fail "the high score file does not hold $best: $(cat "$store/highscore" 2>&1)"
"$h" --frames 5 --stats --no-audio --store "$store" >"$work/run2.txt"
grep -q "^frame=0 .* hiscore=$best " "$work/run2.txt" || fail "the second run did not start with the kept high score $best"
printf 'zor settings 1\nvolume 99\n' >"$store/settings"
printf '\x00\x01garbage' >"$store/highscore"
"$h" --frames 5 --stats --no-audio --store "$store" >"$work/run3.txt" 2>"$work/run3.err" || fail "damaged files stopped the game"
grep -q "settings file $store/settings is damaged; using the defaults" "$work/run3.err" || fail "no line on stderr for the settings"
grep -q "high score file $store/highscore is damaged" "$work/run3.err" || fail "no line on stderr for the high score"
grep -q "^frame=0 .* hiscore=0 " "$work/run3.txt" || fail "a damaged high score file did not give 0"

# --- half volume: every sample half as far from silence ---
"$h" --frames 1500 --keys "$letters" --wav "$work/full.wav" >/dev/null
mkdir -p "$work/half"
printf 'zor settings 1\nvolume 4\n' >"$work/half/settings"
"$h" --frames 1500 --keys "$letters" --store "$work/half" --wav "$work/half.wav" >/dev/null
python3 - "$work/full.wav" "$work/half.wav" <<'PY' || failed=1
import sys
full = open(sys.argv[1], 'rb').read()
half = open(sys.argv[2], 'rb').read()
if len(full) != len(half) or len(full) <= 44 + 11025:
    sys.exit('half volume: the captures differ in length or are empty')
if full[:44] != half[:44]:
    sys.exit('half volume: the headers differ')
loud = 0
for k in range(44, len(full)):
    expect = 128 + int((full[k] - 128) * 4 / 8)
    if half[k] != expect:
        sys.exit('half volume: byte %d is %d, expected %d' % (k, half[k], expect))
    loud += abs(full[k] - 128) > 8
if loud == 0:
    sys.exit('half volume: the full capture is silent')
PY

[ $failed = 0 ] && echo "player controls: arrows and pad as letters, pause, kept high score and settings, half volume"
exit $failed
