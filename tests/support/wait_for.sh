# Sourced by test scripts: wait_for_match FILE SED_SCRIPT prints what the sed
# script (run with -n) prints for FILE once it prints anything, within 5 s;
# nothing if it never does.
wait_for_match() {
  local found="" _
  for _ in $(seq 50); do
    found=$(sed -n "$2" "$1" 2>/dev/null)
    [ -n "$found" ] && break
    sleep 0.1
  done
  printf '%s' "$found"
}
