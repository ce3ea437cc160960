#!/usr/bin/env bash
# Makes the font files of the builds that draw their texts with stb_truetype (the web page's
# pack, the Windows zip): the faces the desktop finds for the program's fonts, subset to what
# the program draws, each checked against its original as stb_truetype reads it.
# Usage: web/build/make-fonts.sh OUT_DIR   (the checker is built beside OUT_DIR)
set -euo pipefail
cd "$(dirname "$0")/../.."
fonts="$1"
checker="$(dirname "$fonts")/font-subset-check"
rm -rf "$fonts"
mkdir -p "$fonts"
liberation=/usr/share/fonts/truetype/liberation
# Debian's fonttools belongs to Debian's python, whatever python3 comes first on the PATH.
/usr/bin/python3 web/build/subset-fonts.py "$fonts" "$liberation/LiberationSansNarrow-Bold.ttf=StackelSansNarrow-Bold" \
  "$liberation/LiberationSans-Bold.ttf=StackelSans-Bold" \
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf=DejaVuSans-Bold
g++ -std=c++20 -O1 -isystem /usr/include/stb web/build/font-subset-check.cpp -o "$checker"
"$checker" "$liberation/LiberationSansNarrow-Bold.ttf" "$fonts/StackelSansNarrow-Bold.ttf" \
  "$liberation/LiberationSans-Bold.ttf" "$fonts/StackelSans-Bold.ttf" \
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$fonts/DejaVuSans-Bold.ttf"
