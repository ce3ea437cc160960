#!/usr/bin/env bash
# Installs the Debian packages that stackel needs (only those missing; with sudo when not
# root) and builds it into build/. Usage: scripts/setup.sh [run|package|web|docs|windows|test]
#   run  - what building and running the demo needs (pixman draws the exploded view, libwebp
#          writes the recorded animations)
#   package - that, plus dpkg-dev, which the Debian package's cpack -G DEB needs
#   web  - that, plus what the web version needs (emscripten, stb_truetype, node, chromium;
#          fonttools, webp, flac and brotli make the page's font subsets, pictures, sounds and
#          precompressed files; cmark-gfm the guide's page)
#   docs - that, plus ImageMagick for the README's pictures (scripts/make-docs-pictures.sh)
#   windows - that, plus what the Windows build and its tests need (the mingw-w64 cross
#          compiler and its zlib, stb_truetype, fonttools for the font subsets, GoogleTest's
#          sources, Wine, clang-tidy, and for the window tests a virtual X server, a window
#          manager, xdotool, ImageMagick and a PulseAudio server whose sink plays nothing)
#   test - that, plus what the tests need (a virtual X server, a window manager, xdotool,
#          ImageMagick, clang for the fuzzers, pixman, Google Benchmark and time for the
#          benchmark, clang-format, clang-tidy and shellcheck for the lint, dpkg-dev, lintian,
#          desktop-file-utils, groff and man-db for the package's checks), the web ones and
#          the Windows ones
set -euo pipefail
cd "$(dirname "$0")/.."

profile="${1:-run}"
packages=(cmake g++ make pkg-config libsdl2-dev libsdl2-ttf-dev libcairo2-dev libfontconfig-dev
          libpng-dev zlib1g-dev libpixman-1-dev libwebp-dev libgtest-dev fonts-dejavu-core fonts-liberation)
if [[ "$profile" == web || "$profile" == test ]]; then
  packages+=(emscripten node-acorn libstb-dev nodejs chromium fonttools webp flac brotli cmark-gfm)
  command -v npm >/dev/null || packages+=(npm)
fi
if [[ "$profile" == windows || "$profile" == test ]]; then
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev libstb-dev fonttools googletest wine wine64
            clang-tidy xvfb openbox xdotool x11-utils imagemagick pulseaudio)
fi
if [[ "$profile" == test ]]; then
  packages+=(clang libbenchmark-dev time
            clang-format clang-tidy shellcheck dpkg-dev lintian desktop-file-utils groff man-db)
fi
if [[ "$profile" == docs ]]; then packages+=(imagemagick); fi
if [[ "$profile" == package ]]; then packages+=(dpkg-dev); fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "==> Installing Debian packages: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "==> Debian packages: all present"
fi

echo "==> Building stackel into build/ (pictures and sounds are generated beside the binary)"
# STACKEL_CMAKE_ARGS: more cmake arguments, split at spaces.
read -r -a extra_args <<<"${STACKEL_CMAKE_ARGS:-}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSTACKEL_TESTS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  "${extra_args[@]}" >/dev/null
cmake --build build -j"$(nproc)"
