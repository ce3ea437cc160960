#!/usr/bin/env bash
# Measures the desktop run on a virtual X server (1280 x 1024, openbox, SDL's x11 video and
# dummy audio) at 60 Hz: the CPU time of the program and of the X server over 10 s of the
# title screen and 10 s of the scene, the spread of the flip intervals in the scene, and the
# peak resident memory against an empty SDL window made full screen the same way.
# Usage: scripts/measure-desktop.sh [path to the stackel binary, default build/stackel]
#        [more stackel options, e.g. --view xray]
set -euo pipefail
cd "$(dirname "$0")/.."

# Xvfb, openbox and xdotool come with the test set-up, which also builds build/stackel.
bash scripts/setup.sh test >/dev/null
binary="${1:-build/stackel}"
shift || true
options=("$@")
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Ticks of user and system time a process has spent so far; fields 14 and 15 of its stat,
# counted after the command name, which may hold spaces.
cpu_ticks() {
  local stat
  stat="$(cat "/proc/$1/stat")"
  stat="${stat##*) }"
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}
ticks_per_second="$(getconf CLK_TCK)"

# The share of a core that pid $1 used over the next $2 seconds, in per cent with one decimal.
cpu_share() {
  local before after
  before="$(cpu_ticks "$1")"
  sleep "$2"
  after="$(cpu_ticks "$1")"
  echo "$(( (after - before) * 1000 / (ticks_per_second * $2) ))" | sed -E 's/(.)$/.\1/; s/^\./0./'
}

peak_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
DISPLAY=":$(cat "$work/display")"
export DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The floor: SDL itself with a full-screen window whose surface is shown at 60 Hz.
cat >"$work/empty.c" <<'EOF'
#include <SDL.h>
int main(void) {
  /* X11's own shared-memory picture, not a GL one drawn in software. */
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Init(SDL_INIT_VIDEO);
  SDL_Window* w = SDL_CreateWindow("empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   640, 480, SDL_WINDOW_FULLSCREEN_DESKTOP);
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) if (e.type == SDL_QUIT) return 0;
    SDL_Surface* s = SDL_GetWindowSurface(w);
    SDL_FillRect(s, NULL, 0);
    SDL_UpdateWindowSurface(w);
    SDL_Delay(16);
  }
}
EOF
read -r -a sdl_flags <<<"$(pkg-config --cflags --libs sdl2)"
cc -O2 "$work/empty.c" -o "$work/empty" "${sdl_flags[@]}"
"$work/empty" &
empty=$!
pids+=("$empty")
sleep 3
echo "==> Empty SDL window, full screen: peak RSS $(( $(peak_kb "$empty") / 1024 )) MB," \
     "CPU $(cpu_share "$empty" 5)% of a core"
kill "$empty"

STACKEL_FLIP_LOG="$work/flips" "$binary" --refresh 60 "${options[@]}" >/dev/null 2>&1 &
run=$!
pids+=("$run")
# The program's share and, over the same seconds, the X server's, which draws what it is sent.
both_shares() {
  cpu_share "$xvfb" 10 >"$work/xvfb_share" &
  local own
  own="$(cpu_share "$run" 10)"
  wait $!
  echo "stackel $own% of a core, X server $(cat "$work/xvfb_share")%"
}
sleep 3
echo "==> Title screen, 10 s: $(both_shares)"
# 1200 flips of title screen at 60 Hz end 20 s after the start, and the scene loads after.
sleep 10
echo "==> Scene, 10 s: $(both_shares)"
echo "==> Peak RSS of stackel: $(( $(peak_kb "$run") / 1024 )) MB"
# The flip log is written out when the program ends; its last 600 intervals are the last
# 10 s of the scene, less the one cut short by the close.
kill -TERM "$run"
wait "$run" || true
head -n -1 "$work/flips" | tail -n 600 | sort -n | awk '
  { v[NR] = $1; sum += $1; sq += $1 * $1; if ($1 > 25) late++ }
  END {
    mean = sum / NR
    printf "==> Scene flip intervals: %d flips, mean %.3f ms, sd %.3f ms, " \
           "p1 %.3f, median %.3f, p99 %.3f, max %.3f ms; %d over 25 ms (a flip dropped)\n",
           NR, mean, sqrt(sq / NR - mean * mean), v[int(NR * 0.01) + 1],
           v[int(NR / 2) + 1], v[int(NR * 0.99)], v[NR], late
  }'
