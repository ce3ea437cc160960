#!/usr/bin/env bash
# Builds stackel (scripts/setup.sh) and runs the demo: on the desktop when there is a display,
# with this script's arguments; otherwise headless, writing screenshots of each stage into
# out/. Usage: scripts/run-demo.sh [stackel options, e.g. --window]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

display_usable() {
  if [[ -n "${WAYLAND_DISPLAY:-}" ]]; then
    local socket="$WAYLAND_DISPLAY"
    [[ "$socket" == /* ]] || socket="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket"
    [[ -S "$socket" ]] && return 0
  fi
  [[ -n "${DISPLAY:-}" ]] || return 1
  if command -v xdpyinfo >/dev/null; then
    xdpyinfo >/dev/null 2>&1
    return
  fi
  # A local display ":N" is usable when its socket is there; a remote one is taken on trust.
  if [[ "$DISPLAY" =~ ^:([0-9]+) ]]; then
    [[ -S "/tmp/.X11-unix/X${BASH_REMATCH[1]}" ]]
    return
  fi
  return 0
}

if display_usable; then
  exec build/stackel "$@"
fi

echo "==> No usable display (neither DISPLAY nor WAYLAND_DISPLAY reaches a server):"
echo "    running the headless demo and writing screenshots into out/"
mkdir -p out
# The flips below belong to seed 1 at the default 60 Hz, read off a run with --trace: the
# first catch shows "Stackel =  3" from flip 1523, the clicks after flips 1600, 1700 and 1800
# lower the layer to 2, 1 and 0, and the space bar after flip 1900 starts the goodbye screen,
# which lasts until flip 3891. The clicks land on the middle of her bikini bottoms (sprite
# pixels 88..162 x 178..210, the babe drawn at screen 110,140).
click="235,334"
shots=(
  "300:out/1-title-screen.png"
  "1400:out/2-scene-layer-1-behind-babe.png"
  "1580:out/3-scene-layer-3-behind-rocks.png"
  "1680:out/4-scene-layer-2-behind-sign.png"
  "1780:out/5-scene-layer-1-behind-babe.png"
  "1880:out/6-scene-layer-0-front-of-all.png"
  "2500:out/7-goodbye-screen.png"
)
args=(--headless --seed 1 --click "1600:$click" --click "1700:$click" --click "1800:$click"
      --key 1900:32)
for shot in "${shots[@]}"; do args+=(--screenshot "$shot"); done
build/stackel "${args[@]}"
for shot in "${shots[@]}"; do echo "    ${shot#*:}"; done
