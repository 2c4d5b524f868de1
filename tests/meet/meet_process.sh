#!/usr/bin/env bash
# zor-meet as a keeper runs it: bad flags are refused with a message and exit
# code 2, a port in use with exit code 1; a running server logs its ports,
# a figures line every --status-seconds (a room a copy opened shows in it),
# and "stopped" with exit code 0 on SIGTERM. With the harness: a hosting copy
# shows its code and the room counts in the figures, and a copy that joins an
# unknown code or names a bad server ends with its message and code.
# Usage: meet_process.sh ZOR_MEET WORK_DIR [HARNESS]
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for.sh"
meet=$1
work=$2
harness=${3:-}
rm -rf "$work" && mkdir -p "$work"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; true' EXIT
fail() { echo "FAIL: $*"; [ -f "$work/log" ] && sed 's/^/  log: /' "$work/log"; exit 1; }

while IFS='|' read -r flags code message; do
  out=$(timeout 5 "$meet" $flags 2>&1)
  status=$?
  [ "$status" = "$code" ] || fail "'$flags' exits $status, not $code"
  case "$out" in *"$message"*) ;; *) fail "'$flags' says '$out', not '$message'" ;; esac
done <<'CASES'
--max-rooms 0|2|--max-rooms needs a whole number from 1 to 65536
--udp-port 65536|2|--udp-port needs a whole number
--udp-port|2|--udp-port needs a whole number
--room-bps 12x|2|--room-bps needs a whole number
--code-prefix O|2|--code-prefix needs one symbol
--page-origin|2|--page-origin needs a site
--loud|2|unknown option '--loud'
--help|0|usage: zor-meet
CASES

"$meet" --udp-port 0 --page-port 0 --status-seconds 1 2>"$work/log" &
server=$!
port=$(wait_for_match "$work/log" 's/.*serving on UDP port \([0-9]*\),.*/\1/p')
[ -n "$port" ] || fail "no start line"

# A port in use is a clear failure, not a silent one.
timeout 5 "$meet" --udp-port "$port" --no-pages 2>"$work/second"
status=$?
[ "$status" = 1 ] || fail "a second server on UDP port $port exits $status, not 1"
grep -q "cannot use UDP port $port" "$work/second" || fail "no message for the port in use: $(cat "$work/second")"

# A copy hosts a room (through the challenge) and shows its code; the next
# figures line counts the room.
if [ -n "$harness" ]; then
  timeout 20 "$harness" --frame-ms 0 --no-audio --until-tick 10 -- --host "127.0.0.1:$port" >/dev/null 2>"$work/host.err" &
  host=$!
  code=$(wait_for_match "$work/host.err" 's/.*Your Room Code: \([2-9A-HJ-NP-Z]\{4\}-[2-9A-HJ-NP-Z]\{4\}\)$/\1/p')
  [ -n "$code" ] || fail "the host shows no room code: $(cat "$work/host.err")"
  [ -n "$(wait_for_match "$work/log" '/rooms 1 waiting, 0 paired/p')" ] || fail "no figures line with the room"
  kill "$host" 2>/dev/null
  wait "$host" 2>/dev/null
fi

if [ -n "$harness" ]; then
  while IFS='|' read -r arguments code message; do
    timeout 20 "$harness" --frame-ms 0 --no-audio --until-tick 10 -- $arguments >/dev/null 2>"$work/copy.err"
    status=$?
    [ "$status" = "$code" ] || fail "a copy with '$arguments' exits $status, not $code: $(cat "$work/copy.err")"
    grep -q "$message" "$work/copy.err" || fail "a copy with '$arguments' does not say '$message': $(cat "$work/copy.err")"
  done <<CASES
--join ZZZZ-ZZZZ 127.0.0.1:$port|9|Error: No Room With This Code
--join ZZZZ-ZZZ0 127.0.0.1:$port|5|Error: Parameters must be --host
--host 127.0.0.1:0|5|Error: Parameters must be --host
CASES
fi
kill -TERM "$server"
wait "$server"
status=$?
server=""
[ "$status" = 0 ] || fail "exit $status after SIGTERM"
grep -q "zor-meet: stopped" "$work/log" || fail "no stop line"
echo "meet process: ok"
