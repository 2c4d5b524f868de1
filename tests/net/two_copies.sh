#!/usr/bin/env bash
# Two copies of the game on loopback, directly, through the lossy relay, or
# meeting by a room code through zor-meet (meet: A hosts, B joins with the
# code A shows, and both play through the server's relay).
# Copy A starts a game with P, turns, thrusts and fires for a quarter of a
# minute of game time and then stops; copy B stays in its attract sequence and
# follows A's levels. Long play is the business of the virtual-clock matches
# (zor_tests_net_converge); this run checks the real sockets and clock. Checks: both end normally and hear each other, B adopts A's new
# game, the rock fields agree again after A's firing stops, and each copy's
# state packets plus 28 header bytes each stay within the send budget.
#
# The ports are ones the system reports free at the start: several developers
# run these tests on one machine at the same time, and a copy whose port is
# taken cannot bind it and hears nothing.
#
# In meet mode MEET_WRAP, A_WRAP and B_WRAP may name a command each process is
# started through (ip netns exec NAMESPACE) and MEET_ADDRESS the server's
# address as the copies reach it (default ADDRESS), and JOIN_BITS the line
# speed B asks for (default BITS_PER_SECOND): B takes the host's from the server.
# MEET_PATH is the path both copies must end on (direct, the default, or
# relayed) and MEET_FLAGS more options for the server (--relay-only).
# SLOW_LINK names the slow_link tool to put in front of the server, so that
# both copies reach it through a link of LINK_DELAY_MS (default 100) each way
# (IPv4 loopback only); MAX_APART is the longest disagreement of the rock
# fields allowed, in ticks (default 128). With WHILE_A_PLAYS=1 the fields are
# compared from tick 600 on while copy A plays (its game on), as the NAT
# testbed does, rather than from check_from on whatever A does: once A's
# last life is gone both copies' computer pilots break rocks in the attract
# world, which a thin line takes longer to bring together.
#
# B_HARNESS may name another build's harness for copy B (a copy of an
# earlier version playing this one; swap the two to try both roles).
#
# "moved" goes through the relay without loss, and the relay moves B's port
# twelve seconds in, as a router that rebinds it: A must take the new port up.
#
# usage: two_copies.sh HARNESS RELAY|ZOR_MEET plain|lossy|paced|moved|meet BITS_PER_SECOND WORK_DIR [ADDRESS]
# (paced: directly, with both copies waiting for ticks, datagrams and their
# packets' turns between frames, as the windowed game does)
# ADDRESS is the loopback address both copies use (127.0.0.1, or ::1 for
# IPv6; the lossy relay speaks IPv4 only).
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for.sh"
harness=$1
relay=$2
mode=$3
bits=$4
work=$5
address=${6:-127.0.0.1}

# Ticks count from the follower's start; the handshake (longer through the
# relay) and the start-up take the first few seconds.
start_press=400      # A holds P from here to start_release
start_release=460
fly_from=540
fire_end=1500        # fifteen seconds of flying and firing; A's last key press
end_tick=2000        # about 31 seconds of game time
check_from=1600      # rock fields compared from here to the end
copy_timeout=90      # seconds; no copy may hang the test

mkdir -p "$work"
rm -f "$work"/*.out "$work"/*.err "$work"/meet.log

# A: P starts the game; then a steady right turn, a thrust pulse every 320
# ticks and a shot every 80 ticks until fire_end.
keys="@$start_press-$start_release:P,@$fly_from-$fire_end:W"
for ((t = fly_from + 20; t + 20 <= fire_end; t += 320)); do keys="$keys,@$t-$((t + 20)):O"; done
for ((t = fly_from + 40; t + 3 <= fire_end; t += 80)); do keys="$keys,@$t-$((t + 3)):P"; done

if [ "$mode" = meet ]; then
  meet_at=${MEET_ADDRESS:-$address}
  case $meet_at in *:*) meet_at="[$meet_at]" ;; esac  # an IPv6 address before its port
  ${MEET_WRAP:-} "$relay" --udp-port 0 --no-pages --status-seconds 5 ${MEET_FLAGS:-} 2>"$work/meet.log" &
  relay_pid=$!
  meet_port=$(wait_for_match "$work/meet.log" 's/.*serving on UDP port \([0-9]*\),.*/\1/p')
  if [ -z "$meet_port" ]; then
    echo "FAIL: zor-meet did not start"
    kill "$relay_pid" 2>/dev/null
    exit 1
  fi
  link_pid=""
  if [ -n "${SLOW_LINK:-}" ]; then
    "$SLOW_LINK" --server-port "$meet_port" --delay-ms "${LINK_DELAY_MS:-100}" --seconds $((copy_timeout + 10)) \
      >"$work/link.out" 2>&1 &
    link_pid=$!
    meet_port=$(wait_for_match "$work/link.out" 's/^slow link on UDP port \([0-9]*\)$/\1/p')
    [ -n "$meet_port" ] || { echo "FAIL: the slow link did not start"; kill "$relay_pid" "$link_pid"; exit 1; }
  fi
  ${A_WRAP:-} timeout "$copy_timeout" "$harness" --frame-ms 0 --stats --no-audio --until-tick "$end_tick" \
    --keys "$keys" -- --host "$meet_at:$meet_port" "$bits" >"$work/a.out" 2>"$work/a.err" &
  a_pid=$!
  code=$(wait_for_match "$work/a.err" 's/.*Your Room Code: \([A-Z0-9-]*\).*/\1/p')
  ${B_WRAP:-} timeout "$copy_timeout" "${B_HARNESS:-$harness}" --frame-ms 0 --stats --no-audio --until-tick "$end_tick" \
    -- --join "${code:-none}" "$meet_at:$meet_port" "${JOIN_BITS:-$bits}" >"$work/b.out" 2>"$work/b.err" &
  b_pid=$!
else
# In order, so that through the relay A follows (its opponent port is larger)
# and B leads (its opponent port is smaller).
read -r a_port relay_a relay_b b_port moved_port <<<"$("$relay" --free-ports 5 | tr ' ' '\n' | sort -n | tr '\n' ' ')"
if [ -z "$relay_b" ] || { [ "$mode" = moved ] && [ -z "$moved_port" ]; }; then
  echo "FAIL: no free ports"
  exit 1
fi
if [ "$mode" = lossy ] || [ "$mode" = moved ]; then
  a_opponent=$relay_a
  b_opponent=$relay_b
  if [ "$mode" = lossy ]; then
    route="--drop 20 --duplicate 5 --reorder 5"
  else
    route="--drop 0 --duplicate 0 --reorder 0 --move-b-after-ms 12000 --moved-port $moved_port"
  fi
  # shellcheck disable=SC2086
  "$relay" --listen-a "$relay_a" --copy-a "$a_port" --listen-b "$relay_b" --copy-b "$b_port" \
    $route --seconds $((copy_timeout + 10)) --seed 7 >"$work/relay.out" 2>&1 &
  relay_pid=$!
  sleep 0.2
else
  a_opponent=$b_port
  b_opponent=$a_port
fi

pace=""
[ "$mode" = paced ] && pace=--paced
timeout "$copy_timeout" "$harness" --frame-ms 0 $pace --stats --no-audio --until-tick "$end_tick" --keys "$keys" \
  -- "$address" "$a_port" "$address" "$a_opponent" "$bits" >"$work/a.out" 2>"$work/a.err" &
a_pid=$!
timeout "$copy_timeout" "${B_HARNESS:-$harness}" --frame-ms 0 $pace --stats --no-audio --until-tick "$end_tick" \
  -- "$address" "$b_port" "$address" "$b_opponent" "$bits" >"$work/b.out" 2>"$work/b.err" &
b_pid=$!
fi
wait "$a_pid"
a_status=$?
wait "$b_pid"
b_status=$?
if [ "$mode" = lossy ] || [ "$mode" = moved ]; then
  kill "$relay_pid" 2>/dev/null
  wait "$relay_pid" 2>/dev/null
  cat "$work/relay.out"
elif [ "$mode" = meet ]; then
  kill "$relay_pid" 2>/dev/null
  wait "$relay_pid" 2>/dev/null
  cat "$work/meet.log"
  if [ -n "$link_pid" ]; then
    kill "$link_pid" 2>/dev/null
    wait "$link_pid" 2>/dev/null
    cat "$work/link.out"
  fi
  grep -q "Joining Room $code" "$work/b.err" || fail "copy B's notice does not name the room"
  grep -q "dropped: none" "$work/meet.log" || fail "the server dropped game datagrams"
fi

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

[ "$a_status" -eq 0 ] || fail "copy A ended with status $a_status"
[ "$b_status" -eq 0 ] || fail "copy B ended with status $b_status"

# field NAME LINE: the value of NAME=... in a stats line
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $2"; }

for copy in a b; do
  last=$(tail -n 1 "$work/$copy.out")
  [ "$(field status "$last")" = receiving ] || fail "copy $copy does not show receiving: $last"
  if [ "$mode" = meet ]; then
    [ "$(field path "$last")" = "${MEET_PATH:-direct}" ] || fail "copy $copy is not ${MEET_PATH:-direct}: $last"
  fi
done
# Met by code on the direct path, the server relays nothing; on the relay, all of it.
if [ "$mode" = meet ]; then
  relayed=$(sed -n 's/.*relayed \([0-9]*\) datagrams.*/\1/p' "$work/meet.log" | awk '{ s += $1 } END { print s + 0 }')
  echo "the server relayed $relayed datagrams"
  if [ "${MEET_PATH:-direct}" = direct ]; then
    [ "$relayed" -eq 0 ] || fail "the server relayed $relayed datagrams of a direct match"
  else
    [ "$relayed" -gt 0 ] || fail "the server relayed nothing"
  fi
fi

grep -q ' mode=0 ' "$work/a.out" || fail "copy A never started a game"
# B takes A's new game: a level of four groups begun after the P press.
[ "$(sed -n 2p "$work/a.out" | sed -n 's/.* tick=\([0-9]*\).*/\1/p')" -lt "$start_press" ] ||
  fail "copy A's first frame came after its start key"
awk -v from="$start_release" '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
     v["tick"] > from && v["tick"] < from + 400 && v["groups"] == 4 { found = 1 } END { exit !found }' \
  "$work/b.out" || fail "copy B did not adopt copy A's new game"

# Rock checksums at the ticks both copies printed, from check_from on (or
# while A plays).
compare_from=$check_from
[ "${WHILE_A_PLAYS:-0}" = 1 ] && compare_from=600
agreement=$(awk -v from="$compare_from" -v playing="${WHILE_A_PLAYS:-0}" '
  { delete v; for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
  FNR == 1 { file++ }
  v["tick"] >= from && file == 1 && (playing != 1 || v["mode"] == 0) { a[v["tick"]] = v["checksum"] }
  v["tick"] >= from && file == 2 { b[v["tick"]] = v["checksum"] }
  END {
    n = 0; same = 0; longest = 0; apart = -1
    for (t = from; t <= from + 100000; t++) {
      if (!(t in a) || !(t in b)) continue
      n++
      if (a[t] == b[t]) { same++; apart = -1; continue }
      if (apart < 0) apart = t
      if (t - apart + 1 > longest) longest = t - apart + 1
    }
    printf "%d %d %d\n", n, same, longest
  }' "$work/a.out" "$work/b.out")
read -r common same longest <<<"$agreement"
echo "rock checksums from tick $compare_from$([ "${WHILE_A_PLAYS:-0}" = 1 ] && echo " while A plays"): $same of $common common ticks agree; longest disagreement $longest ticks"
[ "$common" -ge 100 ] || fail "only $common ticks printed by both copies"
[ $((same * 2)) -ge "$common" ] || fail "rock fields disagree at most ticks"
[ "$longest" -le "${MAX_APART:-128}" ] || fail "rock fields stayed apart for $longest ticks"

# Line use: bytes of packets plus 28 each, per second of game time, from the
# first line at or after fly_from to the last line.
budget=$((bits * 90 / 1000))
for copy in a b; do
  first=$(awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } } v["tick"] >= '"$fly_from"' { print; exit }' "$work/$copy.out")
  last=$(tail -n 1 "$work/$copy.out")
  t0=$(field tick "$first"); t1=$(field tick "$last")
  p0=$(field sent "$first"); p1=$(field sent "$last")
  b0=$(field sentbytes "$first"); b1=$(field sentbytes "$last")
  line_bytes=$(((b1 - b0) + 28 * (p1 - p0)))
  packets=$((p1 - p0))
  rate=$((line_bytes * 64 / (t1 - t0)))
  # One packet of slack: the last one's line time reaches past the window.
  slack=$((647 * 64 / (t1 - t0) + 1))
  echo "copy $copy: $packets packets, $((b1 - b0)) bytes, $rate line bytes per second (budget $budget), mean $(((b1 - b0) / (packets > 0 ? packets : 1))) bytes"
  [ "$rate" -le $((budget + slack)) ] || fail "copy $copy used $rate bytes per second, budget $budget"
done

if [ "$failed" -ne 0 ]; then
  echo "--- a.err"; tail -n 20 "$work/a.err"
  echo "--- b.err"; tail -n 20 "$work/b.err"
  exit 1
fi
echo "two copies ($mode, $bits bps): all checks passed"
