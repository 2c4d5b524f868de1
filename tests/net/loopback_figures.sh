#!/usr/bin/env bash
# Two copies of the game on lossless loopback for a long match, real clock and
# real sockets, and how well their rock fields agree: the share of ticks at
# which both show the same rock field and the longest run of ticks at which
# they differ. Not part of the test suite (a run takes minutes); the fast
# convergence tests cover the same play on a virtual clock.
#
# usage: loopback_figures.sh HARNESS RELAY both|one|title BITS_PER_SECOND END_TICK WORK_DIR
#   both   both copies start a game and fly, turn and fire
#   one    copy A plays, copy B stays on the title
#   title  both stay on the title (the computer flies both ships)
set -u
harness=$1
relay=$2
scenario=$3
bits=$4
end_tick=$5
work=$6

start_tick=1100  # figures from here to the end: both copies are in the match
mkdir -p "$work"
rm -f "$work"/*.out "$work"/*.err

# A pilot's keys (layout 0: O thrust, W right, Q left, P fire): P starts the
# game; then a steady turn, a thrust pulse every 320 ticks and a shot every
# FIRE ticks, to the end. A press of P on the title starts a new game after a
# game over.
pilot_keys() {
  local turn=$1 fire=$2 phase=$3
  local keys="@960-1020:P,@1100-$end_tick:$turn"
  for ((t = 1120 + phase; t + 20 <= end_tick; t += 320)); do keys="$keys,@$t-$((t + 20)):O"; done
  for ((t = 1140 + phase; t + 3 <= end_tick; t += fire)); do keys="$keys,@$t-$((t + 3)):P"; done
  echo "$keys"
}

case $scenario in
  both) a_keys=$(pilot_keys W 40 0); b_keys=$(pilot_keys Q 52 7) ;;
  one) a_keys=$(pilot_keys W 40 0); b_keys="" ;;
  title) a_keys=""; b_keys="" ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac

read -r a_port b_port <<<"$("$relay" --free-ports 2)"
# Keeps the last stats line of every tick.
last_per_tick() { awk '{ split($2, kv, "="); if (kv[2] != tick && line != "") print line; tick = kv[2]; line = $0 }
                       END { if (line != "") print line }'; }
run_copy() {
  local name=$1 own=$2 other=$3 keys=$4
  local args=(--frame-ms 0 --stats --no-audio --client 64x48 --until-tick "$end_tick")
  [ -n "$keys" ] && args+=(--keys "$keys")
  timeout $((end_tick / 64 + 120)) "$harness" "${args[@]}" -- 127.0.0.1 "$own" 127.0.0.1 "$other" "$bits" \
    2>"$work/$name.err" | last_per_tick >"$work/$name.out"
}
run_copy a "$a_port" "$b_port" "$a_keys" &
a_pid=$!
run_copy b "$b_port" "$a_port" "$b_keys" &
b_pid=$!
wait "$a_pid" "$b_pid"

awk -v from="$start_tick" -v scenario="$scenario" -v bits="$bits" '
  { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
  FNR == 1 { file++ }
  v["tick"] >= from { if (file == 1) a[v["tick"]] = v["checksum"]; else b[v["tick"]] = v["checksum"]
                      if (v["tick"] > last) last = v["tick"] }
  END {
    n = 0; same = 0; longest = 0; apart = -1; at = 0
    for (t = from; t <= last; t++) {
      if (!(t in a) || !(t in b)) continue
      n++
      if (a[t] == b[t]) { same++; apart = -1; continue }
      if (apart < 0) apart = t
      if (t - apart + 1 > longest) { longest = t - apart + 1; at = apart }
    }
    printf "%s %d bps: %d common ticks, %.1f %% agree, longest disagreement %d ticks (from tick %d)\n",
           scenario, bits, n, n ? 100.0 * same / n : 0, longest, at
  }' "$work/a.out" "$work/b.out"
