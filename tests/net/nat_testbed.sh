#!/usr/bin/env bash
# Two homes on a make-believe internet, built of network namespaces on this
# machine: a "public" bridge, and for each home a router that masquerades the
# home's 192.168.1.2 behind its public address and, like a home router, drops
# what nobody inside asked for. Each case starts two copies of the game in the
# two homes and checks the handshake's outcome, that both copies end it in
# opposite roles, that state packets arrive both ways and that the rock fields
# agree, or, for a case no two copies can get through without a server, that
# both give up with the 30-second question instead of hanging.
#
# Routers: none (the home sits on the public bridge itself), open (keeps the
# port and lets anyone in on the game's port, as a forwarded port does), cone
# (keeps the port and, once a datagram went out from it, lets anyone in),
# strict (keeps the port, lets in replies only), symmetric (a new port for
# every destination, replies only), upnp (strict, but runs a UPnP IGD and
# NAT-PMP daemon that can open the port on request).
#
# With --meet, more cases meet by a room code instead of addresses: a
# zor-meet runs on the public bridge, home A hosts, home B joins with the code
# A shows, the two try the direct path and play on it, or through the
# server's relay where it does not work. Each such case asserts the path both
# copies took and that the server relayed their datagrams exactly when they
# said so. Router kind cgn: a strict home router whose own public side is a
# carrier's network behind one more NAT, which gives every home there the
# same public address (both homes of the case sit behind the same carrier).
# A meeting copy's port is picked by the system, so a forwarded or mapped
# game port (open, upnp) does not apply there.
#
# Needs root, ip and nft. Every datagram stays inside the namespaces made
# here; all of them are removed at the end, also on failure or interrupt.
# Their names start with NAT_TESTBED_PREFIX (default z29) and this run's id,
# so that runs of several people on one machine never meet.
#
# usage: nat_testbed.sh [--report] [--harness-b OTHER] [--meet ZOR_MEET] HARNESS WORK_DIR [CASE...]
#   --report      print the table only; a case that misses its outcome does
#                 not fail the run (for measuring a build that predates it)
#   --harness-b   the harness the home B copy runs (default: HARNESS)
#   --meet        the meeting server, for the cases that meet by code
set -u

report_only=0
harness_b=""
meet=""
while [ $# -gt 0 ]; do
  case $1 in
    --report) report_only=1; shift ;;
    --harness-b) harness_b=$2; shift 2 ;;
    --meet) meet=$(readlink -f "$2"); shift 2 ;;
    *) break ;;
  esac
done
harness=$(readlink -f "$1")
work=$2
shift 2
[ -n "$harness_b" ] && harness_b=$(readlink -f "$harness_b") || harness_b=$harness
mkdir -p "$work"
work=$(readlink -f "$work")

if [ "$(id -u)" -ne 0 ] || ! command -v nft >/dev/null || ! command -v ip >/dev/null ||
  ! command -v miniupnpd >/dev/null; then
  echo "FAIL: nat testbed needs root, ip, nft and miniupnpd"
  exit 1
fi

# name  routerA routerB  portA portB  ownA ownB  oppA oppB  family  expect
# own/opp "-" take the usual address for the home's place (its private
# address behind a router, its public one on the bridge; the other side's
# public address or router). expect: play, fail (30-second question) or
# bind (the copy in home A cannot bind its own address); direct or relayed:
# both meet by code through the server and play on that path.
all_cases=(
  "nonat        none      none       5000 5001  -        -        -   -   4 play"
  "cone-cone    cone      cone       5000 5001  -        -        -   -   4 play"
  "strict       strict    strict     5000 5001  -        -        -   -   4 play"
  "fwd-follows  open      strict     5000 5001  -        -        -   -   4 play"
  "fwd-leads    open      strict     5001 5000  -        -        -   -   4 play"
  "symmetric    symmetric open       5000 5001  -        -        -   -   4 play"
  "both-sym     symmetric symmetric  5000 5001  -        -        -   -   4 fail"
  "equal-nat    strict    strict     5000 5000  -        -        -   -   4 play"
  "equal-any    none      none       5000 5000  0.0.0.0  0.0.0.0  -   -   4 play"
  "bad-own      strict    strict     5000 5001  pub      -        -   -   4 bind"
  "ipv6         none      none       5000 5001  ::       -        -   -   6 play"
  "mapped       upnp      symmetric  5000 5001  -        -        -   -   4 play"
)
if [ -n "$meet" ]; then
  all_cases+=(
    "meet-none    none      none       -    -     -        -        -   -   4 direct"
    "meet-cone    cone      cone       -    -     -        -        -   -   4 direct"
    "meet-strict  strict    strict     -    -     -        -        -   -   4 direct"
    "meet-nat-sym none      symmetric  -    -     -        -        -   -   4 direct"
    "meet-con-sym cone      symmetric  -    -     -        -        -   -   4 direct"
    "meet-str-sym strict    symmetric  -    -     -        -        -   -   4 relayed"
    "meet-sym     symmetric symmetric  -    -     -        -        -   -   4 relayed"
    "meet-cgn     cgn       cgn        -    -     -        -        -   -   4 relayed"
  )
fi
if [ $# -gt 0 ]; then
  cases=()
  for want in "$@"; do
    found=0
    for c in "${all_cases[@]}"; do [ "${c%% *}" = "$want" ] && cases+=("$c") && found=1; done
    [ "$found" = 1 ] || { echo "FAIL: no case $want"; exit 1; }
  done
else
  cases=("${all_cases[@]}")
fi

prefix="${NAT_TESTBED_PREFIX:-z29}-$$"
cleanup() {
  local pids
  pids=$(cat "$work"/*.pid 2>/dev/null)
  for p in $pids; do kill "$p" 2>/dev/null; done
  for ns in $(ip netns list | awk '{print $1}' | grep "^$prefix-"); do
    # Whatever still runs inside (a daemon of ours) ends with its namespace.
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill "$p" 2>/dev/null; done
    ip netns delete "$ns" 2>/dev/null
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

public_a=198.51.100.1   # router A (or home A itself when it has no router)
public_b=203.0.113.1
home=192.168.1.2
meet_at=203.0.113.100   # the meeting server, on the bridge itself
v6_a=2001:db8::11
v6_b=2001:db8::12

# router NS KIND GAME_PORT PUBLIC_ADDRESS
router_rules() {
  local ns=$1 kind=$2 port=$3 c=$4
  local masq="masquerade"
  [ "$kind" = symmetric ] && masq="masquerade random"
  local inbound="" cone_set="" cone_learn=""
  [ "$kind" = open ] && inbound="iifname \"wan\" udp dport $port dnat ip to $home"
  if [ "$kind" = cone ]; then
    # A port that went out once takes datagrams from anyone.
    cone_set="set cone { type inet_service; flags timeout; }"
    cone_learn="oifname \"wan\" update @cone { udp sport timeout 120s }"
    inbound="iifname \"wan\" udp dport @cone dnat ip to $home"
  fi
  local upnp_filter="" upnp_pre="" upnp_post="" upnp_chains=""
  if [ "$kind" = upnp ]; then
    # The daemon fills these chains with the mappings it is asked for.
    upnp_filter="jump miniupnpd"
    upnp_pre="iifname \"wan\" jump prerouting_miniupnpd"
    upnp_post="jump postrouting_miniupnpd"
    upnp_chains="
table inet nat {
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
table inet filter {
  chain miniupnpd { }
}"
  fi
  ip netns exec "$ns" nft -f - <<EOF || touch "$work/$c.broken"
$upnp_chains
table inet nat {
  $cone_set
  chain prerouting {
    type nat hook prerouting priority -100;
    $upnp_pre
    $inbound
  }
  chain postrouting {
    type nat hook postrouting priority 100;
    $upnp_post
    $cone_learn
    oifname "wan" $masq
  }
}
table inet filter {
  chain input {
    type filter hook input priority 0; policy accept;
    iifname "wan" ct state established,related accept
    iifname "wan" drop
  }
  chain forward {
    type filter hook forward priority 0; policy drop;
    ct state established,related accept
    iifname "lan" accept
    ct status dnat accept
    $upnp_filter
  }
}
EOF
}

# The two public networks share the bridge: each is on-link for the other.
on_link_routes() {
  local other=203.0.113.0/24
  ip -n "$1" route show | grep -q "^$other" && other=198.51.100.0/24
  ip -n "$1" route add "$other" dev "$2"
}

# make_carrier CASE: the carrier's NAT, on the bridge at router A's public
# address, masquerading the carrier's network 100.64.0.0/24 (its homes'
# routers) behind that one address and letting in replies only.
make_carrier() {
  local c=$1 n="$prefix-$1-cgn" pub="$prefix-$1-pub"
  ip netns add "$n"
  ip -n "$n" link set lo up
  ip -n "$pub" link add pc type veth peer name wan netns "$n"
  ip -n "$pub" link set pc master zbr up
  ip -n "$n" link set wan up
  ip -n "$n" addr add "$public_a/24" dev wan
  on_link_routes "$n" wan
  # Its side towards the homes' routers is a bridge called lan, as a router's.
  ip -n "$n" link add lan type bridge
  ip -n "$n" addr add 100.64.0.254/24 dev lan
  ip -n "$n" link set lan up
  ip netns exec "$n" sysctl -q -w net.ipv4.ip_forward=1
  router_rules "$n" strict - "$c"
}

# home SIDE KIND: makes the home (and its router unless KIND is none)
make_home() {
  local c=$1 side=$2 kind=$3 port=$4 family=$5
  local h="$prefix-$c-h$side" r="$prefix-$c-r$side" pub="$prefix-$c-pub"
  local public v6
  if [ "$side" = a ]; then public=$public_a; v6=$v6_a; else public=$public_b; v6=$v6_b; fi
  ip netns add "$h"
  ip -n "$h" link set lo up
  if [ "$kind" = none ]; then
    ip -n "$pub" link add "p$side" type veth peer name eth0 netns "$h"
    ip -n "$pub" link set "p$side" master zbr up
    ip -n "$h" link set eth0 up
    if [ "$family" = 6 ]; then
      ip -n "$h" addr add "$v6/64" dev eth0 nodad
    else
      ip -n "$h" addr add "$public/24" dev eth0
      on_link_routes "$h" eth0
    fi
    return
  fi
  ip netns add "$r"
  ip -n "$r" link set lo up
  if [ "$kind" = cgn ]; then
    # The home router's public side is on the carrier's network.
    [ -n "$(ip netns list | awk '{print $1}' | grep -x "$prefix-$c-cgn")" ] || make_carrier "$c"
    ip -n "$prefix-$c-cgn" link add "c$side" type veth peer name wan netns "$r"
    ip -n "$prefix-$c-cgn" link set "c$side" master lan up
    ip -n "$r" link set wan up
    ip -n "$r" addr add "100.64.0.$([ "$side" = a ] && echo 1 || echo 2)/24" dev wan
    ip -n "$r" route add default via 100.64.0.254
    kind=strict
  else
    ip -n "$pub" link add "p$side" type veth peer name wan netns "$r"
    ip -n "$pub" link set "p$side" master zbr up
    ip -n "$r" link set wan up
    ip -n "$r" addr add "$public/24" dev wan
    on_link_routes "$r" wan
  fi
  ip -n "$r" link add lan type veth peer name eth0 netns "$h"
  ip -n "$r" link set lan up
  ip -n "$r" addr add 192.168.1.1/24 dev lan
  ip netns exec "$r" sysctl -q -w net.ipv4.ip_forward=1
  router_rules "$r" "$kind" "$port" "$c"
  ip -n "$h" addr add "$home/24" dev eth0
  ip -n "$h" link set eth0 up
  ip -n "$h" route add default via 192.168.1.1
  if [ "$kind" = upnp ]; then
    # The daemon refuses a documentation address as its public one and wants
    # an address it could hand out: it is told one that no datagram here is
    # ever sent to (its rules match the interface, not the address).
    cat >"$work/$c-miniupnpd.conf" <<EOF
ext_ifname=wan
ext_ip=100.128.0.1
listening_ip=lan
port=0
enable_natpmp=yes
enable_upnp=yes
secure_mode=yes
system_uptime=yes
uuid=3d2c29a1-0000-4000-8000-000000000029
upnp_table_name=filter
upnp_nat_table_name=nat
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
allow 1024-65535 192.168.1.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
EOF
    ip netns exec "$r" miniupnpd -d -f "$work/$c-miniupnpd.conf" -P "$work/$c-miniupnpd.pidfile" \
      </dev/null >"$work/$c-miniupnpd.log" 2>&1 &
    echo $! >"$work/$c-miniupnpd.pid"
    for ((i = 0; i < 50; i++)); do
      grep -q "Listening for NAT-PMP" "$work/$c-miniupnpd.log" 2>/dev/null && break
      sleep 0.1
    done
  fi
}

# stats FIELD LINE: the value of FIELD=... in a stats line
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $2"; }

start_press=400
start_release=460
fly_from=540
fire_end=1500
end_tick=2100
# Rock fields compared while copy A plays: from just after its start to its
# last life or check_to (copy A flies into the field after its firing ends),
# on the ticks A's line shows its game on. Once A's last life is gone both
# copies' computer pilots break rocks in the attract world, which is not play
# (and which a thin line takes longer to bring together). At least
# min_common ticks of play must be compared (copy A's lives last longer).
check_from=600
check_to=2050
min_common=400
copy_timeout=75

# A rest after each frame keeps a dozen copies from spinning on the
# processors (a harness built before it had the option runs without).
rest_a=$("$harness" --help 2>&1 | grep -q -- --rest-ms && echo "--rest-ms 3")
rest_b=$("$harness_b" --help 2>&1 | grep -q -- --rest-ms && echo "--rest-ms 3")

keys="@$start_press-$start_release:P,@$fly_from-$fire_end:W"
for ((t = fly_from + 20; t + 20 <= fire_end; t += 320)); do keys="$keys,@$t-$((t + 20)):O"; done
for ((t = fly_from + 40; t + 3 <= fire_end; t += 160)); do keys="$keys,@$t-$((t + 3)):P"; done

# run_case LINE: builds the case's namespaces, plays, writes WORK/NAME.row
run_case() {
  local name ra rb pa pb own_a own_b opp_a opp_b family expect
  read -r name ra rb pa pb own_a own_b opp_a opp_b family expect <<<"$1"
  local c=$name pub="$prefix-$name-pub"
  local started=$(date +%s)
  rm -f "$work/$c.broken"
  ip netns add "$pub"
  ip -n "$pub" link set lo up
  ip -n "$pub" link add name zbr type bridge
  ip -n "$pub" link set zbr up
  make_home "$c" a "$ra" "$pa" "$family"
  make_home "$c" b "$rb" "$pb" "$family"
  # What each copy types: behind a router its private address, and the other
  # side's public address (the other router's, or the home's own).
  local where_a=$home where_b=$home
  [ "$ra" = none ] && where_a=$public_a
  [ "$rb" = none ] && where_b=$public_b
  if [ "$family" = 6 ]; then where_a=$v6_a; where_b=$v6_b; fi
  [ "$own_a" = - ] && own_a=$where_a
  [ "$own_b" = - ] && own_b=$where_b
  [ "$own_a" = pub ] && own_a=$public_a
  [ "$opp_a" = - ] && opp_a=$([ "$family" = 6 ] && echo $v6_b || echo $public_b)
  [ "$opp_b" = - ] && opp_b=$([ "$family" = 6 ] && echo $v6_a || echo $public_a)
  sleep 0.3; [ -n "${NAT_TESTBED_TRACE:-}" ] && { for n in $(ip netns list | awk "{print \$1}" | grep "^$prefix-$c-"); do echo "== $n"; ip -n $n -br addr; done; }
  local out="$work/$c"
  local line_a=("$own_a" "$pa" "$opp_a" "$pb" 28800) line_b=("$own_b" "$pb" "$opp_b" "$pa" 28800)
  rm -f "$out-a.err" "$out-meet.log"
  local meeting=0
  { [ "$expect" = direct ] || [ "$expect" = relayed ]; } && meeting=1
  if [ "$meeting" = 1 ]; then
    # The server on the bridge, reached by both routers as on-link.
    ip -n "$pub" addr add "$meet_at/24" dev zbr
    on_link_routes "$pub" zbr
    ip netns exec "$pub" "$meet" --no-pages --status-seconds 5 2>"$out-meet.log" &
    echo $! >"$out-meet.pid"
    line_a=(--host "$meet_at:7412" 28800)
  fi
  ip netns exec "$prefix-$c-ha" timeout "$copy_timeout" "$harness" --frame-ms 0 $rest_a --client 160x120 --stats --no-audio \
    --until-tick "$end_tick" --keys "$keys" -- "${line_a[@]}" >"$out-a.out" 2>"$out-a.err" &
  local a_pid=$!
  echo $a_pid >"$out-a.pid"
  if [ "$meeting" = 1 ]; then
    local code="" i
    for ((i = 0; i < 100; i++)); do
      code=$(sed -n 's/.*Your Room Code: \([A-Z0-9-]*\).*/\1/p' "$out-a.err" 2>/dev/null)
      [ -n "$code" ] && break
      sleep 0.1
    done
    line_b=(--join "${code:-none}" "$meet_at:7412" 28800)
  fi
  local b_pid=""
  if [ "$expect" != bind ]; then
    ip netns exec "$prefix-$c-hb" timeout "$copy_timeout" "$harness_b" --frame-ms 0 $rest_b --client 160x120 --stats --no-audio \
      --until-tick "$end_tick" -- "${line_b[@]}" >"$out-b.out" 2>"$out-b.err" &
    b_pid=$!
    echo $b_pid >"$out-b.pid"
  fi
  wait "$a_pid"
  local a_status=$?
  local b_status=-
  if [ -n "$b_pid" ]; then
    wait "$b_pid"
    b_status=$?
  fi
  rm -f "$out-a.pid" "$out-b.pid"
  local relayed=0
  if [ -f "$out-meet.pid" ]; then
    kill "$(cat "$out-meet.pid")" 2>/dev/null
    rm -f "$out-meet.pid"
    sleep 0.2
    # The figures lines count what was relayed in each interval.
    relayed=$(sed -n 's/.*relayed \([0-9]*\) datagrams.*/\1/p' "$out-meet.log" | awk '{ s += $1 } END { print s + 0 }')
  fi
  local seconds=$(($(date +%s) - started))

  local last_a last_b role_a=- role_b=- got_a=0 got_b=0 path_a path_b
  last_a=$(tail -n 1 "$out-a.out" 2>/dev/null)
  last_b=$(tail -n 1 "$out-b.out" 2>/dev/null)
  [ -n "$(field role "$last_a")" ] && role_a=$(field role "$last_a")
  [ -n "$(field role "$last_b")" ] && role_b=$(field role "$last_b")
  got_a=$(field received "$last_a"); got_a=${got_a:-0}
  got_b=$(field received "$last_b"); got_b=${got_b:-0}
  path_a=$(field path "$last_a"); path_b=$(field path "$last_b")
  local agreement
  agreement=$(awk -v from="$check_from" -v to="$check_to" '
    { delete v; for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
    FNR == 1 { file++ }
    v["tick"] >= from { if (file == 1) { if (v["mode"] == 0) a[v["tick"]] = v["checksum"] } else b[v["tick"]] = v["checksum"] }
    END {
      n = 0; same = 0; longest = 0; apart = -1
      for (t = from; t <= to; t++) {
        if (!(t in a) || !(t in b)) continue
        n++
        if (a[t] == b[t]) { same++; apart = -1; continue }
        if (apart < 0) apart = t
        if (t - apart + 1 > longest) longest = t - apart + 1
      }
      if (n == 0) printf "0 - -\n"; else printf "%d %.1f %d\n", n, 100.0 * same / n, longest
    }' "$out-a.out" "$out-b.out" 2>/dev/null)
  local common percent longest
  read -r common percent longest <<<"$agreement"

  local verdict=ok why=""
  case $expect in
    play | direct | relayed)
      [ "$a_status" = 0 ] && [ "$b_status" = 0 ] || why="exit $a_status/$b_status"
      if [ -z "$why" ]; then
        { [ "$role_a" = leader ] && [ "$role_b" = follower ]; } || { [ "$role_a" = follower ] && [ "$role_b" = leader ]; } ||
          why="roles $role_a/$role_b"
      fi
      if [ -z "$why" ] && ! { [ "$got_a" -gt 0 ] && [ "$got_b" -gt 0 ]; }; then why="received $got_a/$got_b"; fi
      if [ -z "$why" ]; then
        awk -v p="$percent" -v l="$longest" -v n="$common" -v least="$min_common" 'BEGIN { exit !(n >= least && p >= 97 && l <= 16) }' ||
          why="agreement $percent % over $common ticks, longest $longest"
      fi
      if [ "$meeting" = 1 ]; then
        grep -q "Joining Room $code" "$out-b.err" || why="$why; B's notice does not name the room"
        [ "$path_a" = "$expect" ] && [ "$path_b" = "$expect" ] || why="$why; paths ${path_a:--}/${path_b:--}"
        [ "$expect" = relayed ] && [ "$relayed" -eq 0 ] && why="$why; nothing relayed"
        [ "$expect" = direct ] && [ "$relayed" -ne 0 ] && why="$why; $relayed datagrams relayed"
        verdict="ok ($expect, $relayed datagrams relayed)"
      fi ;;
    fail)
      [ "$a_status" = 9 ] && [ "$b_status" = 9 ] || why="exit $a_status/$b_status"
      grep -q "No Connection For 30 Seconds" "$out-a.err" || why="$why; no question"
      [ "$seconds" -le 45 ] || why="$why; gave up after $seconds s" ;;
    bind)
      [ "$a_status" = 7 ] || why="exit $a_status"
      grep -q "Error: Cannot use" "$out-a.err" || why="$why; no bind message"
      [ "$seconds" -le 10 ] || why="$why; took $seconds s" ;;
  esac
  if [ "$ra" = upnp ]; then
    # The router forwarded the port while the copy ran and forgot it at its exit.
    grep -q "port mapping request : $pa->$home:$pa udp" "$work/$c-miniupnpd.log" || why="$why; no mapping asked for"
    grep -q "UDP port $pa mapping removed" "$work/$c-miniupnpd.log" || why="$why; mapping not removed"
  fi
  [ -f "$work/$c.broken" ] && why="$why; the testbed's router rules did not load"
  [ -n "$why" ] && verdict="FAIL ($why)"
  printf "%-12s %-9s %-9s %5s/%-5s %4s/%-4s %-8s %-8s %6s/%-6s %6s %5s %4ss  %s\n" "$name" "$ra" "$rb" "$pa" "$pb" \
    "$a_status" "$b_status" "$role_a" "$role_b" "$got_a" "$got_b" "$percent" "$longest" "$seconds" "$verdict" \
    >"$work/$name.row"
  # The namespaces go as soon as the case is done.
  for ns in "$prefix-$c-ha" "$prefix-$c-hb" "$prefix-$c-ra" "$prefix-$c-rb" "$prefix-$c-cgn" "$pub"; do
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill "$p" 2>/dev/null; done
    ip netns delete "$ns" 2>/dev/null
  done
}

lanes=${NAT_TESTBED_LANES:-3}
testbed_start=$(date +%s)
running=0
for c in "${cases[@]}"; do
  rm -f "$work/${c%% *}.row"
  run_case "$c" &
  running=$((running + 1))
  if [ "$running" -ge "$lanes" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

printf "%-12s %-9s %-9s %11s %9s %-8s %-8s %13s %6s %5s %5s  %s\n" case "router A" "router B" ports exits "role A" \
  "role B" "received A/B" "agree%" "apart" time verdict
failed=0
for c in "${cases[@]}"; do
  row="$work/${c%% *}.row"
  if [ -f "$row" ]; then
    cat "$row"
    grep -q "FAIL" "$row" && failed=1
  else
    echo "${c%% *}: no result"
    failed=1
  fi
done
echo "nat testbed: $(($(date +%s) - testbed_start)) s"
if [ "$report_only" = 1 ]; then exit 0; fi
if [ "$failed" -ne 0 ]; then
  echo "FAIL: nat testbed"
  exit 1
fi
echo "nat testbed: all cases as expected"
