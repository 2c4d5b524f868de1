# Sourced by the Wine scripts and tests. Each run gets a temporary folder of
# its own with a private Wine prefix (so a wine server of its own, the only one
# it ever stops), its logs, and on request a private X display picked by the X
# server itself, with a small window manager. Everything is ended at exit.
#   zor_wine_begin [display]   sets ZOR_WINE_TMP, ZOR_WINE_LOGS, WINEPREFIX (and DISPLAY)
#   zor_free_udp_port          prints a UDP port that nothing on this machine uses
# Exits with 77 (skipped) when Wine is not installed.
command -v wine >/dev/null 2>&1 || { echo "wine is not installed (tools/install-wine.sh)"; exit 77; }

zor_wine_end() {
  # Only this run's prefix: its wine server and nobody else's.
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; fi
  [ -n "${zor_wm_pid:-}" ] && kill "$zor_wm_pid" 2>/dev/null
  [ -n "${zor_x_pid:-}" ] && kill "$zor_x_pid" 2>/dev/null
  # The prefix is large; the logs stay for whoever wants to read them.
  [ -n "${ZOR_WINE_TMP:-}" ] && rm -rf "$ZOR_WINE_TMP/prefix"
  return 0
}

zor_wine_begin() {
  ZOR_WINE_TMP=$(mktemp -d "${TMPDIR:-/tmp}/zor-wine.XXXXXX")
  ZOR_WINE_LOGS=$ZOR_WINE_TMP/logs
  mkdir -p "$ZOR_WINE_LOGS"
  trap zor_wine_end EXIT
  # No Mono or Gecko prompts; nothing on the console from Wine itself.
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX=$ZOR_WINE_TMP/prefix
  if [ "${1:-}" = display ]; then
    local fifo=$ZOR_WINE_TMP/display
    : >"$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$ZOR_WINE_LOGS/xvfb.log" 2>&1 &
    zor_x_pid=$!
    local n=""
    for _ in $(seq 100); do n=$(head -n1 "$fifo" 2>/dev/null); [ -n "$n" ] && break; sleep 0.1; done
    [ -n "$n" ] || { echo "Xvfb did not start (see $ZOR_WINE_LOGS/xvfb.log)"; exit 1; }
    export DISPLAY=":$n"
    openbox >"$ZOR_WINE_LOGS/openbox.log" 2>&1 &
    zor_wm_pid=$!
  else
    unset DISPLAY
  fi
  # A server that stays up for the whole run (ended by zor_wine_end), so that
  # later programs start at once instead of bringing Wine up again.
  wineserver -p >"$ZOR_WINE_LOGS/wineserver.log" 2>&1
  wineboot -i >"$ZOR_WINE_LOGS/wineboot.log" 2>&1
  echo "wine run folder: $ZOR_WINE_TMP (display ${DISPLAY:-none})"
}

zor_free_udp_port() {
  local used="" port hex
  for hex in $(awk 'NR > 1 { split($2, a, ":"); print a[2] }' /proc/net/udp /proc/net/udp6 2>/dev/null); do
    used="$used $((16#$hex))"
  done
  used=$(tr ' ' '\n' <<<"$used")
  while :; do
    port=$((20000 + RANDOM % 20000))
    grep -qx "$port" <<<"$used" || grep -qx "$((port + 1))" <<<"$used" || { echo "$port"; return; }
  done
}
