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
#                            colours, with its calls.json; the ball behind the rocks and
#                            behind the sign from two more captures; the frame edited
#                            (--edit); a pixel's history (--pixel); the step view at the
#                            ball's call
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
# Seed 1: at flip 1452 she holds the ball (Stackel 1: the ball's call fifth, after the sign,
# before her), her hands over it; at flip 1553, after the throw, it passes behind the rocks
# (Stackel 3, its call third); after the click at flip 1600 it is behind the sign's post at
# flip 1640 (Stackel 2, its call fourth); at flip 1266 it flies in front of the rocks
# (Stackel 1).
frame="docs/how-a-frame-is-made"
rm -rf "$frame"
mkdir -p "$frame"
run() { build/stackel --headless --seed 1 "$@" >/dev/null; }
run --frames 1452 --capture "1452:$work/first"
run --frames 1553 --capture "1553:$work/rocks"
run --frames 1640 --click 1600:235,334 --capture "1640:$work/sign" --pixel 1640:45,415 --pixel 1640:60,415
small() { convert "$1" -strip -resize 50% -dither FloydSteinberg -colors 256 "PNG8:$2"; }
for picture in "$work"/first/*.png; do small "$picture" "$frame/$(basename "$picture")"; done
cp "$work/first/calls.json" "$frame/calls.json"
small "$work/rocks/04.png" "$frame/rocks-04.png"
cp "$work/rocks/calls.json" "$frame/rocks-calls.json"
small "$work/sign/05.png" "$frame/sign-05.png"
cp "$work/sign/calls.json" "$frame/sign-calls.json"
cp "$work/sign/pixel-45-415.json" "$work/sign/pixel-60-415.json" "$frame/"
echo "==> The frame edited (headless, --edit)"
# Each edit's picture is the whole frame drawn with it (edited.png).
edit() {
  local name="$1" flip="$2"
  shift 2
  run --frames "$flip" "$@" --capture "$flip:$work/$name"
  small "$work/$name/edited.png" "$frame/$name.png"
}
edit edit-off-babe 1452 --edit 1452:off:6
edit edit-ball-last 1452 --edit 1452:move:5:6
edit edit-ball-before-rocks 1266 --edit 1266:move:5:3
run --frames 1266 --screenshot "1266:$work/1266.png"
small "$work/1266.png" "$frame/ball-before-rocks-as-recorded.png"
edit edit-sign-nokey 1640 --click 1600:235,334 --edit 1640:nokey:5
run --frames 1640 --click 1600:235,334 --edit 1640:move:4:5 --capture "1640:$work/moved" --pixel 1640:45,415
cp "$work/moved/pixel-45-415.json" "$frame/pixel-45-415-ball-after-sign.json"
echo "==> The step view (headless)"
# C after flip 1451 holds flip 1452, four steps on: the ball's call.
run --frames 1460 --key 1451:99 --key 1451:46 --key 1451:46 --key 1451:46 --key 1451:46 \
  --screenshot "1452:$work/step.png"
convert "$work/step.png" -strip -dither FloydSteinberg -colors 256 "PNG8:$frame/step-view.png"
# C after flip 1639 holds flip 1640, four steps on (the sign's call), then a click on the ball
# under the sign's post: its history beside the picture.
run --frames 1650 --click 1600:235,334 --key 1639:99 --key 1639:46 --key 1639:46 --key 1639:46 \
  --key 1639:46 --click 1640:45,415 --screenshot "1641:$work/step-pixel.png"
convert "$work/step-pixel.png" -strip -dither FloydSteinberg -colors 256 "PNG8:$frame/step-pixel.png"
pictures=(docs/demo.webp docs/scene.png docs/contact-sheet.png docs/xray.png docs/exploded.png "$frame"/*)
if [[ "${1:-}" == --web ]]; then
  echo "==> The web page (headless Chromium)"
  bash scripts/prepare-browser.sh >/dev/null
  node tests/web/docs-picture.cjs "$work/web-page.png"
  convert "$work/web-page.png" -strip -dither FloydSteinberg -colors 256 PNG8:docs/web-page.png
  pictures+=(docs/web-page.png)
fi
ls -l "${pictures[@]}"
