#!/bin/sh
# Wraps a PNG image into a one-image .ico file (icons may hold PNG data).
# Usage: png-to-ico.sh IN.png OUT.ico
set -eu
in=$1; out=$2
size=$(wc -c < "$in" | tr -d ' ')
set -- $(od -An -tu1 -j16 -N8 "$in")
width=$4; height=$8   # low bytes of the big-endian IHDR width and height
if [ "$3" -ne 0 ] || [ "$7" -ne 0 ]; then width=0; height=0; fi   # 256 and more are written as 0
oct() { printf '\\%03o' "$1"; }
le32() { printf "$(oct $(($1 & 255)))$(oct $((($1 >> 8) & 255)))$(oct $((($1 >> 16) & 255)))$(oct $((($1 >> 24) & 255)))"; }
{
  printf '\000\000\001\000\001\000'
  printf "$(oct "$width")$(oct "$height")"'\000\000\001\000\040\000'
  le32 "$size"
  le32 22
  cat "$in"
} > "$out"
