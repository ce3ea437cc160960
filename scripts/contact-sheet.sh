#!/usr/bin/env bash
# Builds stackel if needed (with its set-up) and writes the pictures the README shows:
#   out/contact-sheet.png  every generated picture, named (key green shown as a checkerboard;
#                          the catch poses outline where the ball is drawn during their holds)
#   out/scene.png          a frame of the running scene, from a headless run
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh run
mkdir -p out
echo "==> Laying out the contact sheet"
build/tools/generate_assets --contact-sheet out/contact-sheet.png build
echo "==> Taking a screenshot of the scene (headless)"
build/stackel --headless --seed 4 --frames 1390 --screenshot 1390:out/scene.png
echo "Wrote $root/out/contact-sheet.png and $root/out/scene.png"
