#!/usr/bin/env bash
# Checks what tools/release.sh built in OUT as a player would meet it:
# lintian and the AppStream validator on the Debian package; installing it
# with apt, starting /usr/games/zor on a private X display, reading its manual
# page, and purging it without a trace; zor.exe from the Windows zip under Wine.
# Installs the tools it needs; installs and removes the package, so it runs as
# root (or through sudo) on a machine where zor is not installed otherwise.
# Usage: packaging/check-release.sh OUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath "$1")
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
apt_install() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$@"; }

need=""
for p in lintian appstream dpkg-dev man-db unzip xvfb x11-utils x11-apps xdotool openbox wmctrl; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
done
if [ -n "$need" ]; then $sudo apt-get update -qq && apt_install $need; fi

deb=$(ls "$out"/zor_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)
scratch=$(mktemp -d)
xp="" wp="" gp=""
trap 'for p in $gp $wp $xp; do kill "$p" 2>/dev/null; done; rm -rf "$scratch"' EXIT
fail() { echo "check-release: $*" >&2; exit 1; }

echo "-- lintian"
lintian --info --fail-on error,warning "$deb"

echo "-- package contents"
dpkg-deb -x "$deb" "$scratch/deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in *libsdl2*) ;; *) fail "Depends does not name the SDL library: $depends" ;; esac
appstreamcli validate --no-net "$scratch"/deb/usr/share/metainfo/*.metainfo.xml
grep -qx 'StartupWMClass=zor' "$scratch/deb/usr/share/applications/zor.desktop" ||
  fail "the desktop entry does not name the window class zor"
zcat "$scratch/deb/usr/share/man/man6/zor.6.gz" | grep -q "ZOR $version" || fail "the manual page does not carry version $version"

echo "-- install, start, manual page, purge"
traces() { find /usr /etc /var /opt -name '*zor*' -not -path '/var/cache/man/*' 2>/dev/null | LC_ALL=C sort; }
traces > "$scratch/before"
apt_install "$deb"
dpkg -L zor > "$scratch/files"
grep -qx /usr/games/zor "$scratch/files" || fail "the game is not in /usr/games"
# The game on a private display with a window manager: its window must carry
# the class the desktop entry names, and closing it must end the game normally.
n=$((500 + RANDOM % 400))
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xp=$!
export DISPLAY=":$n"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & wp=$!
# A player's desktop has its window manager running before the game starts.
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
/usr/games/zor >/dev/null 2>&1 & gp=$!
win=""
for _ in $(seq 100); do win=$(xdotool search --pid "$gp" 2>/dev/null | tail -n1 || true); [ -n "$win" ] && break; sleep 0.1; done
[ -n "$win" ] || fail "/usr/games/zor opened no window"
sleep 3
xwd -root -silent > "$scratch/zor.xwd"
class=$(xprop -id "$win" WM_CLASS)
echo "$class"
[ "$class" = 'WM_CLASS(STRING) = "zor", "zor"' ] || fail "the window's class is not zor"
wmctrl -i -c "$win"
for _ in $(seq 50); do kill -0 "$gp" 2>/dev/null || break; sleep 0.2; done
kill -0 "$gp" 2>/dev/null && kill "$gp"
status=0
wait "$gp" || status=$?
kill "$wp" "$xp" 2>/dev/null || true
xp="" wp="" gp=""
unset DISPLAY
[ "$status" -eq 1 ] || fail "/usr/games/zor did not end with its normal status 1 (got $status)"
man -P cat 6 zor | grep -q "NETWORK PLAY" || fail "man 6 zor does not show the page"
$sudo apt-get -o DPkg::Lock::Timeout=600 purge -y -qq zor
while read -r f; do
  [ -d "$f" ] || [ ! -e "$f" ] || fail "left behind after purge: $f"
done < "$scratch/files"
# Cat pages that man-db kept while the page was read go too.
$sudo rm -f /var/cache/man/cat6/zor.6*
traces > "$scratch/after"
diff "$scratch/before" "$scratch/after" || fail "the filesystem differs after purge"

echo "-- Windows zip"
unzip -q "$out/zor-$version-windows.zip" -d "$scratch/win"
for f in zor.exe README.txt LICENSE.txt; do
  [ -s "$scratch/win/zor-$version-windows/$f" ] || fail "zor-$version-windows.zip lacks $f"
done
command -v wine >/dev/null 2>&1 || "$here/tools/install-wine.sh"
"$here/tools/run-windows-wine.sh" "$scratch/win/zor-$version-windows/zor.exe" "$scratch/wine.png" 10 "p"

if [ -f "$out/zor-$version-web.zip" ]; then
  echo "-- web zip"
  unzip -l "$out/zor-$version-web.zip"
fi
echo "release checks passed:" $(cd "$out" && ls)
