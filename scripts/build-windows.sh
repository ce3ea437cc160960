#!/usr/bin/env bash
# Builds the Windows version with Debian's mingw-w64 cross compiler into build-windows/ and
# makes the release zip build-windows/stackel-windows.zip: stackel.exe (linked statically, so
# it needs only DLLs that every Windows 10 has), the 48 pictures and sounds (made by the native
# build's tools/), the font files with their licences, the program's licence and README.txt.
# Usage: scripts/build-windows.sh   (installs what is missing and builds build/ first)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh windows

echo "==> Building the Windows version into build-windows/"
# STACKEL_CMAKE_ARGS: more cmake arguments for both builds, split at spaces (as setup.sh).
read -r -a extra_args <<<"${STACKEL_CMAKE_ARGS:-}"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=windows/toolchain.cmake -DCMAKE_BUILD_TYPE=Release \
  -DSTACKEL_NATIVE_BUILD="$PWD/build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${extra_args[@]}" >/dev/null
cmake --build build-windows -j"$(nproc)"

echo "==> Making build-windows/stackel-windows.zip"
staging=build-windows/zip
folder="$staging/stackel"
rm -rf "$staging" build-windows/stackel-windows.zip
mkdir -p "$folder/fonts" "$folder/licences"
# strip writes the time SOURCE_DATE_EPOCH into the program's header, the same on every build
# (by default the time it runs); make-zip.py gives every entry that time too.
SOURCE_DATE_EPOCH=$(bash scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH
x86_64-w64-mingw32-strip -o "$folder/stackel.exe" build-windows/stackel.exe
cp build/*.bmp build/*.wav "$folder/"
cp build-windows/fonts/*.ttf "$folder/fonts/"
cp /usr/share/doc/fonts-liberation/copyright "$folder/licences/fonts-liberation.txt"
cp /usr/share/common-licenses/GPL-2 "$folder/licences/GPL-2.txt"
cp /usr/share/doc/fonts-dejavu-core/copyright "$folder/licences/fonts-dejavu-core.txt"
cp web/build/fonts-licences.txt "$folder/licences/README.txt"
cp LICENSE "$folder/licences/stackel.txt"
# Windows line ends, for every editor there.
sed 's/$/\r/' windows/README.txt >"$folder/README.txt"
/usr/bin/python3 windows/make-zip.py build-windows/stackel-windows.zip "$folder"
exe_bytes=$(stat -c %s "$folder/stackel.exe")
zip_bytes=$(stat -c %s build-windows/stackel-windows.zip)
echo "==> build-windows/stackel-windows.zip: $zip_bytes bytes; stackel.exe $exe_bytes bytes"
