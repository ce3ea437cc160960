#!/usr/bin/env bash
# Builds the generated pictures if needed and lays them all out, named, on one sheet:
# out/contact-sheet.png (key green shown as a checkerboard; the catch poses outline where the
# ball is drawn during their holds).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${STACKEL_BUILD_DIR:-$root/build}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target stackel_assets -j"$(nproc)" >/dev/null
mkdir -p "$root/out"
"$build/tools/generate_assets" --contact-sheet "$root/out/contact-sheet.png" "$build"
echo "$root/out/contact-sheet.png"
