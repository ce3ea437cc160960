#!/usr/bin/env bash
# Builds the web version into build-web/site/, a folder that any static host can serve: the
# page (web/index.html, page.js, style.css), stackel.js and stackel.wasm compiled by
# emscripten, assets.gz, one gzip pack (web/pack.cjs) of the pictures and sounds (generated
# by the native build's tools/, carried as lossless WebP and FLAC) and the font files (subset
# to printable ASCII) with their licences, and sources.gz, the program's files that the source
# panel shows; every text file and the WebAssembly beside a .gz and a .br of it.
# Usage: scripts/build-web.sh   (installs what is missing and builds build/ first)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh web
# Debian's emscripten finds its JavaScript parser through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

echo "==> Building the web version into build-web/"
emcmake cmake -S . -B build-web/wasm -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web/wasm -j"$(nproc)"

site=build-web/site
rm -rf "$site"
mkdir -p "$site"
cp web/index.html web/page.js web/page-run.js web/runner.js web/sound-worklet.js web/style.css web/icon.svg web/source-panel.js web/source-panel.css \
   build-web/wasm/stackel.js \
   build-web/wasm/stackel.wasm "$site/"

# The faces the desktop finds for the program's fonts, subset to what the program draws, each
# checked against its original as the web build's stb_truetype reads it; with their licences.
fonts=build-web/fonts
bash web/make-fonts.sh "$fonts"

entries=()
for f in build/*.bmp build/*.wav; do entries+=("$(basename "$f")=$f"); done
for f in "$fonts"/*.ttf; do entries+=("fonts/$(basename "$f")=$f"); done
node web/pack.cjs "$site/assets.gz" "${entries[@]}"
# The program's files that make drawing calls, for the page's source panel (the same the
# engine builds in for its captures: src/platform/engine/embed_sources.cmake).
mapfile -t sources < <(grep -lE '(Blt|BltColorFill|DrawText)\(' src/core/* src/scene/* src/render/*)
node web/sources-pack.cjs "$site/sources.gz" "${sources[@]}"
mkdir -p "$site/licences"
cp /usr/share/doc/fonts-liberation/copyright "$site/licences/fonts-liberation.txt"
cp /usr/share/common-licenses/GPL-2 "$site/licences/GPL-2.txt"
cp /usr/share/doc/fonts-dejavu-core/copyright "$site/licences/fonts-dejavu-core.txt"
cp web/fonts-licences.txt "$site/licences/README.txt"

# Each text file and the WebAssembly also precompressed, for a server that sends them with
# Content-Encoding (web/serve.cjs; the README says what a static host must do).
while IFS= read -r -d '' f; do
  gzip -9 -n -k "$f"
  brotli -q 11 -k "$f"
done < <(find "$site" -type f \( -name '*.html' -o -name '*.js' -o -name '*.css' -o -name '*.svg' -o -name '*.wasm' \) -print0)
echo "==> The page is in $site/ ($(du -sb "$site" | cut -f1) bytes)"
