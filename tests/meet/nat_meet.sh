#!/usr/bin/env bash
# Two homes behind routers that give a new port for every destination and
# let in nothing they did not ask for, each home with the same private
# address, meet by a room code through zor-meet on the "public" side, find no
# direct path and play through its relay (tests/net/two_copies.sh in meet mode, its checks and all).
# Namespaces, bridge and veths are named z35*; all are removed at the end.
# Needs root and nftables; exits 77 (skipped) without them.
# Usage: nat_meet.sh HARNESS ZOR_MEET BITS_PER_SECOND WORK_DIR
set -u
harness=$1
meet=$2
bits=$3
work=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ "$(id -u)" -ne 0 ] || ! command -v nft >/dev/null || ! command -v ip >/dev/null; then
  echo "skipped: needs root, ip and nft"
  exit 77
fi
spaces="z35pub z35r1 z35r2 z35h1 z35h2"
# Two runs of this test on one machine (two build folders) take turns.
exec 9>/tmp/z35-nat-meet.lock
flock -w 100 9 || { echo "FAIL: another run holds the namespaces"; exit 1; }
cleanup() { for n in $spaces; do ip netns del "$n" 2>/dev/null; done; ip link del z35w1 2>/dev/null; ip link del z35w2 2>/dev/null; true; }
trap cleanup EXIT
cleanup
set -e
for n in $spaces; do ip netns add "$n"; ip -n "$n" link set lo up; done
ip -n z35pub link add z35br type bridge
ip -n z35pub addr add 203.0.113.1/24 dev z35br
ip -n z35pub link set z35br up
for i in 1 2; do
  # The router's public side on the bridge, its home side to the home.
  ip link add "z35w$i" type veth peer name "z35wb$i"
  ip link set "z35w$i" netns "z35r$i"
  ip link set "z35wb$i" netns z35pub
  ip -n z35pub link set "z35wb$i" master z35br up
  ip -n "z35r$i" addr add "203.0.113.1$i/24" dev "z35w$i"
  ip -n "z35r$i" link set "z35w$i" up
  ip link add "z35l$i" type veth peer name "z35lh$i"
  ip link set "z35l$i" netns "z35r$i"
  ip link set "z35lh$i" netns "z35h$i"
  ip -n "z35r$i" addr add 192.168.1.1/24 dev "z35l$i"
  ip -n "z35r$i" link set "z35l$i" up
  ip -n "z35h$i" addr add 192.168.1.2/24 dev "z35lh$i"
  ip -n "z35h$i" link set "z35lh$i" up
  ip -n "z35h$i" route add default via 192.168.1.1
  ip netns exec "z35r$i" sysctl -qw net.ipv4.ip_forward=1
  ip netns exec "z35r$i" nft -f - <<NFT
table ip home {
  chain forward {
    type filter hook forward priority 0; policy drop;
    ct state established,related accept
    iifname "z35l$i" accept
  }
  chain postrouting {
    type nat hook postrouting priority 100;
    oifname "z35w$i" counter masquerade fully-random
  }
}
NFT
done
set +e
MEET_PATH=relayed MEET_WRAP="ip netns exec z35pub" A_WRAP="ip netns exec z35h1" B_WRAP="ip netns exec z35h2" MEET_ADDRESS=203.0.113.1 \
  bash "$here/../net/two_copies.sh" "$harness" "$meet" meet "$bits" "$work"
status=$?
# Both copies went out through their routers' address translation.
for i in 1 2; do
  translated=$(ip netns exec "z35r$i" nft list ruleset | sed -n 's/.*counter packets \([0-9]*\) .*masquerade.*/\1/p')
  echo "router $i: ${translated:-no} new mappings"
  [ "${translated:-0}" -gt 0 ] || { echo "FAIL: nothing went out through router $i"; status=1; }
done
exit $status
