#!/usr/bin/env bash
# Network play between the Windows harness under Wine and the Linux harness on
# loopback, with the checks two Linux copies pass (handshake, both hear each
# other, the Windows copy follows the Linux copy's new game, rock checksums
# agree, line use within the budget). The Linux copy plays, the Windows copy
# watches from its attract world. Ports: two free ones, picked at run time.
# Usage: net_with_linux.sh NATIVE_HARNESS WINDOWS_HARNESS_EXE TWO_COPIES_SCRIPT OUT_DIR
set -u
native=$1; exe=$2; two_copies=$3; out=$4
mkdir -p "$out"
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-env.sh"
zor_wine_begin

base=$(zor_free_udp_port)
# Copy B (own port base + 1) is the Windows one.
wrapper=$ZOR_WINE_TMP/copy.sh
cat >"$wrapper" <<WRAP
#!/usr/bin/env bash
for ((i = 1; i <= \$#; i++)); do [ "\${!i}" = -- ] && { j=\$((i + 2)); own=\${!j}; break; }; done
[ "\${own:-}" = "$((base + 1))" ] && exec wine "$exe" "\$@"
exec "$native" "\$@"
WRAP
chmod +x "$wrapper"
echo "ports $base (Linux) and $((base + 1)) (Windows)"
bash "$two_copies" "$wrapper" /bin/false plain "$base" 28800 "$out"
