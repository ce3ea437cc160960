#!/usr/bin/env bash
# Builds stackel if needed (with its set-up) and writes the pictures the README shows, from
# headless runs and the generator; run it whenever they should change, and commit docs/:
#   docs/demo.webp           flips 1436 to 1680 of a run, as the display showed them, 60 a
#                            second: the ball behind her, her catch, the ball behind the rocks,
#                            a click on her bikini bottoms, the ball behind the sign
#   docs/scene.png           one frame of the running scene
#   docs/contact-sheet.png   every generated picture, named (key green shown as a
#                            checkerboard; the catch poses outline where the ball is drawn
#                            during their holds), reduced to 256 colours
#   docs/xray.png            the x-ray view over a frame (the ball behind her, cut by the edge)
#   docs/exploded.png        the exploded view after a click (the ball between rocks and sign)
#   docs/how-a-frame-is-made/  the pictures of docs/how-a-frame-is-made.md: a frame captured
#                            call by call (--capture), each picture halved and reduced to 256
#                            colours, with its calls.json; the ball's call of a second capture
#                            at another Stackel; the step view at the ball's call
#   docs/web-page.png        with --web: the page of the web version in headless Chromium
#                            (builds the web version and installs what it needs)
# Usage: scripts/make-docs-pictures.sh [--web]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh docs
mkdir -p docs
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The flips belong to seed 1 at the default 60 Hz, read off a run with --trace: the ball flies
# behind her from flip 1438, she holds it from 1449 to 1470 and throws it; "Stackel =  3"
# shows from 1523 and the ball passes behind the rocks from 1549; the click after flip 1600
# lands on the middle of her bikini bottoms (sprite pixels 88..162 x 178..210, the babe
# drawn at screen 110,140) and lowers the layer to 2; the ball passes behind the sign from
# 1617 to 1652.
echo "==> Recording the animation (headless)"
build/stackel --headless --seed 1 --frames 1680 --click 1600:235,334 --record 1436-1680:docs/demo.webp
echo "==> Taking a screenshot of the scene (headless)"
build/stackel --headless --seed 4 --frames 1390 --screenshot 1390:docs/scene.png
echo "==> Laying out the contact sheet"
build/tools/generate_assets --contact-sheet "$work/contact-sheet.png" build
convert "$work/contact-sheet.png" -strip -dither FloydSteinberg -colors 256 PNG8:docs/contact-sheet.png
echo "==> The views of the frame (headless)"
build/stackel --headless --seed 1 --frames 1254 --view xray --screenshot 1254:docs/xray.png
build/stackel --headless --seed 1 --frames 1650 --click 1600:235,334 --view exploded \
  --screenshot 1650:docs/exploded.png
echo "==> A frame call by call (headless)"
# Seed 1: at flip 1254 the ball is behind her (Stackel 1) and cut by the bottom edge; after
# the click at flip 1600 it is behind the sign (Stackel 2) at flip 1650, its call third.
frame="docs/how-a-frame-is-made"
rm -rf "$frame"
mkdir -p "$frame"
build/stackel --headless --seed 1 --frames 1254 --capture "1254:$work/first"
build/stackel --headless --seed 1 --frames 1650 --click 1600:235,334 --capture "1650:$work/second"
small() { convert "$1" -strip -resize 50% -dither FloydSteinberg -colors 256 "PNG8:$2"; }
for picture in "$work"/first/*.png; do small "$picture" "$frame/$(basename "$picture")"; done
cp "$work/first/calls.json" "$frame/calls.json"
small "$work/second/04.png" "$frame/second-04.png"
cp "$work/second/calls.json" "$frame/second-calls.json"
# The step view at the ball's call: C after flip 1253 holds flip 1254, four steps on.
build/stackel --headless --seed 1 --frames 1260 --key 1253:99 --key 1253:46 --key 1253:46 --key 1253:46 \
  --key 1253:46 --screenshot "1254:$work/step.png"
convert "$work/step.png" -strip -dither FloydSteinberg -colors 256 "PNG8:$frame/step-view.png"
pictures=(docs/demo.webp docs/scene.png docs/contact-sheet.png docs/xray.png docs/exploded.png "$frame"/*)
if [[ "${1:-}" == --web ]]; then
  echo "==> The web page (headless Chromium)"
  bash scripts/prepare-browser.sh >/dev/null
  node tests/web/docs-picture.cjs "$work/web-page.png"
  convert "$work/web-page.png" -strip -dither FloydSteinberg -colors 256 PNG8:docs/web-page.png
  pictures+=(docs/web-page.png)
fi
ls -l "${pictures[@]}"
