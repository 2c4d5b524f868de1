#!/usr/bin/env bash
# Builds what a player downloads, from the checked-out sources, into OUT:
#   zor_VERSION_amd64.deb      the Debian package (CPack), game in /usr/games
#   zor-VERSION-windows.zip    zor.exe, a README for Windows players, the licence
#   zor-VERSION-web.zip        the browser page (when tools/build-web.sh exists)
# VERSION is the project version in CMakeLists.txt. Builds go to build-release/,
# which is removed first. Installs missing build packages on Debian or Ubuntu.
# Usage: tools/release.sh [OUT]   (default out/)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:-$here/out}")
work="$here/build-release"
jobs=$(nproc 2>/dev/null || echo 2)

packages="cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libnatpmp-dev dpkg-dev file gzip zip"
. "$here/tools/need-packages.sh"
need_packages $packages

# Every date in the artefacts is the last commit's, so the same sources give the same files.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
rm -rf "$work"
mkdir -p "$work" "$out"

# Zips FOLDER (inside PARENT) into ZIP with fixed time stamps.
make_zip() {
  local parent=$1 folder=$2 zip=$3
  find "$parent/$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  rm -f "$zip"
  (cd "$parent" && find "$folder" | LC_ALL=C sort | TZ=UTC zip -q -X -9 "$zip" -@)
  echo "built $zip"
}

echo "== Debian package"
linux="$work/linux"
# Debian's hardening: checked library calls, stack guards, a read-only relocation table.
hardening="-D_FORTIFY_SOURCE=2 -fstack-protector-strong"
cmake -S "$here" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=OFF \
  -DCMAKE_C_FLAGS="$hardening" -DCMAKE_CXX_FLAGS="$hardening" -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" \
  -DZOR_INSTALL_BINDIR=games -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$linux" -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
(cd "$linux" && cpack -G DEB -B "$linux/package" >/dev/null)
deb="zor_${version}_amd64.deb"
cp "$linux/package/$deb" "$out/$deb"
echo "built $out/$deb"

echo "== Windows zip"
windows="$work/windows"
"$here/tools/build-windows.sh" "$windows"
folder="zor-$version-windows"
mkdir -p "$work/zip/$folder"
x86_64-w64-mingw32-strip -o "$work/zip/$folder/zor.exe" "$windows/platform/win32/zor.exe"
# Text files with Windows line ends, so Notepad shows them as lines.
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$here/packaging/README-windows.txt" > "$work/zip/$folder/README.txt"
sed -e 's/$/\r/' "$here/LICENSE" > "$work/zip/$folder/LICENSE.txt"
make_zip "$work/zip" "$folder" "$out/$folder.zip"

echo "== web zip"
if [ -x "$here/tools/build-web.sh" ]; then
  folder="zor-$version-web"
  "$here/tools/build-web.sh" "$work/zip/$folder"
  make_zip "$work/zip" "$folder" "$out/$folder.zip"
else
  echo "skipped: tools/build-web.sh does not exist (no browser build in this checkout)"
fi
