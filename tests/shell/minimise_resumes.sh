#!/usr/bin/env bash
# Minimising stops frames and ticks; after the restore single play jumps over
# the minimised time instead of simulating it.
# Usage: minimise_resumes.sh ZOR_HEADLESS
set -euo pipefail
out=$("$1" --frames 80 --minimise 50:5000 --stats)
echo "$out" | awk '
  { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
  NR > 1 && v["tick"] - tick > 64 {
    jumps++
    if (v["heading"] != heading || v["checksum"] != checksum) { print "ticks were simulated over the gap: " $0; bad = 1 }
    if (v["tick"] - tick < 300) { print "the gap is shorter than the minimised time: " $0; bad = 1 }
  }
  NR > 1 && v["tick"] - tick <= 64 && v["tick"] - tick > 2 { print "unexpected backlog run: " $0; bad = 1 }
  { tick = v["tick"]; heading = v["heading"]; checksum = v["checksum"] }
  END {
    if (NR != 80) { print "expected 80 frames, got " NR; bad = 1 }
    if (jumps != 1) { print "expected one jump over the minimised time, got " jumps + 0; bad = 1 }
    exit bad
  }'
echo "minimise and restore: one jump over the minimised time, nothing simulated"
