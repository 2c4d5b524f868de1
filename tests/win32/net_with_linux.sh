#!/usr/bin/env bash
# Network play between the Windows harness under Wine and the Linux harness on
# loopback, with the checks two Linux copies pass (handshake, both hear each
# other, the Windows copy follows the Linux copy's new game, rock checksums
# agree, line use within the budget). The Linux copy plays, the Windows copy
# watches from its attract world. Ports: free ones, picked at run time.
# With ZOR_MEET the two meet by a room code through that (Linux) zor-meet
# instead: the Linux copy hosts, the Windows copy joins.
# Usage: net_with_linux.sh NATIVE_HARNESS WINDOWS_HARNESS_EXE TWO_COPIES_SCRIPT OUT_DIR [ADDRESS [ZOR_MEET]]
# ADDRESS: 127.0.0.1 (the default), or ::1 for IPv6 through Windows Sockets 2.
set -u
native=$1; exe=$2; two_copies=$3; out=$4; address=${5:-127.0.0.1}; meet=${6:-}
mkdir -p "$out"
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-env.sh"
zor_wine_begin

if [ -n "$meet" ]; then
  [ -x "$meet" ] || { echo "FAIL: no meeting server at $meet"; exit 1; }
  wrapper=$ZOR_WINE_TMP/copy.sh
  cat >"$wrapper" <<WRAP
#!/usr/bin/env bash
for argument in "\$@"; do [ "\$argument" = --join ] && exec wine "$exe" "\$@"; done
exec "$native" "\$@"
WRAP
  chmod +x "$wrapper"
  bash "$two_copies" "$wrapper" "$meet" meet 28800 "$out" "$address"
  exit
fi

# The two-copy script asks its relay for free ports; plain play needs no
# relay, so a stand-in hands out four distinct free ones. Of those the script
# gives copy A the lowest and copy B the highest; copy B is the Windows one.
ports=""
while [ "$(wc -w <<<"$ports")" -lt 4 ]; do
  port=$(zor_free_udp_port)
  grep -qw "$port" <<<"$ports" || ports="$ports $port"
done
ports=$(tr ' ' '\n' <<<"$ports" | sed '/^$/d' | sort -n | tr '\n' ' ')
windows_port=$(awk '{ print $4 }' <<<"$ports")
relay=$ZOR_WINE_TMP/ports.sh
cat >"$relay" <<RELAY
#!/usr/bin/env bash
[ "\${1:-}" = --free-ports ] || exit 2
echo "$ports"
RELAY
chmod +x "$relay"
wrapper=$ZOR_WINE_TMP/copy.sh
cat >"$wrapper" <<WRAP
#!/usr/bin/env bash
for ((i = 1; i <= \$#; i++)); do [ "\${!i}" = -- ] && { j=\$((i + 2)); own=\${!j}; break; }; done
[ "\${own:-}" = "$windows_port" ] && exec wine "$exe" "\$@"
exec "$native" "\$@"
WRAP
chmod +x "$wrapper"
echo "ports $ports(the Windows copy on $windows_port)"
bash "$two_copies" "$wrapper" "$relay" plain 28800 "$out" "$address"
