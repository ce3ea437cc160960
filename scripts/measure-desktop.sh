#!/usr/bin/env bash
# Measures the desktop run on a virtual X server (openbox, SDL's x11 video and dummy audio) at
# 60 Hz, at three screen sizes: 1280 x 1024, 1920 x 1080 and 3840 x 2160. At each, the CPU time
# of an empty SDL window showing a full-screen surface at 60 Hz (the program and the X server,
# over 10 s), then of the program (and the X server) over 10 s of the title screen and 10 s of
# the scene, the scene as a multiple of the empty window (target: at most 1.3x), the spread of
# the flip intervals in the scene, and the peak resident memory of both.
# Usage: scripts/measure-desktop.sh [path to the stackel binary, default build/stackel]
#        [more stackel options, e.g. --view xray]
set -euo pipefail
cd "$(dirname "$0")/.."

# Xvfb, openbox and xdotool come with the test set-up, which also builds build/stackel.
bash scripts/setup.sh test >/dev/null
binary="${1:-build/stackel}"
shift || true
options=("$@")
sizes=(1280x1024 1920x1080 3840x2160)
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

# The share of a core that pid $1 used over the next $2 seconds, in thousandths.
cpu_share() {
  local before after
  before="$(cpu_ticks "$1")"
  sleep "$2"
  after="$(cpu_ticks "$1")"
  echo $(((after - before) * 1000 / (ticks_per_second * $2)))
}

# Thousandths of a core as a percentage with one decimal.
percent() { echo "$(($1 / 10)).$(($1 % 10))%"; }

peak_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }

# The shares of pid $1 and of the X server over the same 10 s: "own x_server", in thousandths.
both_shares() {
  cpu_share "$xvfb" 10 >"$work/xvfb_share" &
  local own
  own="$(cpu_share "$1" 10)"
  wait $!
  echo "$own $(cat "$work/xvfb_share")"
}

# The floor: SDL itself with a full-screen window whose surface is filled and shown at 60 Hz,
# paced by the clock as the program paces its flips.
cat >"$work/empty.c" <<'EOF'
#include <SDL.h>
int main(void) {
  /* X11's own shared-memory picture, not a GL one drawn in software. */
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Init(SDL_INIT_VIDEO);
  SDL_Window* w = SDL_CreateWindow("empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   640, 480, SDL_WINDOW_FULLSCREEN_DESKTOP);
  const double period = SDL_GetPerformanceFrequency() / 60.0;
  double next = (double)SDL_GetPerformanceCounter();
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) if (e.type == SDL_QUIT) return 0;
    SDL_Surface* s = SDL_GetWindowSurface(w);
    SDL_FillRect(s, NULL, 0);
    SDL_UpdateWindowSurface(w);
    next += period;
    double wait = (next - (double)SDL_GetPerformanceCounter()) * 1000.0 / SDL_GetPerformanceFrequency();
    if (wait > 0) SDL_Delay((Uint32)wait);
  }
}
EOF
read -r -a sdl_flags <<<"$(pkg-config --cflags --libs sdl2)"
cc -O2 "$work/empty.c" -o "$work/empty" "${sdl_flags[@]}"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

for size in "${sizes[@]}"; do
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
  openbox >/dev/null 2>&1 &
  wm=$!
  pids+=("$wm")
  sleep 1

  "$work/empty" &
  empty=$!
  pids+=("$empty")
  sleep 3
  read -r empty_own empty_x <<<"$(both_shares "$empty")"
  empty_total=$((empty_own + empty_x))
  echo "==> $size, empty SDL window showing its surface, 10 s: program $(percent "$empty_own")" \
       "+ X server $(percent "$empty_x") = $(percent "$empty_total") of a core;" \
       "peak RSS $(($(peak_kb "$empty") / 1024)) MB"
  kill "$empty"
  wait "$empty" 2>/dev/null || true

  STACKEL_FLIP_LOG="$work/flips" "$binary" --refresh 60 "${options[@]}" >/dev/null 2>&1 &
  run=$!
  pids+=("$run")
  sleep 3
  read -r own x <<<"$(both_shares "$run")"
  echo "==> $size, title screen, 10 s: stackel $(percent "$own") + X server $(percent "$x")" \
       "= $(percent $((own + x)))"
  # 1200 flips of title screen at 60 Hz end 20 s after the start, and the scene loads after.
  sleep 10
  read -r own x <<<"$(both_shares "$run")"
  total=$((own + x))
  # The ratio in hundredths, rounded; the empty window always takes some time.
  ratio=$(((total * 200 + empty_total) / (2 * empty_total)))
  verdict="met"
  ((ratio <= 130)) || verdict="NOT met"
  echo "==> $size, scene, 10 s: stackel $(percent "$own") + X server $(percent "$x")" \
       "= $(percent "$total"), $((ratio / 100)).$(printf '%02d' $((ratio % 100)))x the empty window" \
       "(at most 1.30x: $verdict)"
  echo "==> $size, peak RSS of stackel: $(($(peak_kb "$run") / 1024)) MB"
  # The flip log is written out when the program ends; its last 600 intervals are the last
  # 10 s of the scene, less the one cut short by the close.
  kill -TERM "$run"
  wait "$run" || true
  head -n -1 "$work/flips" | tail -n 600 | sort -n | awk -v size="$size" '
    { v[NR] = $1; sum += $1; sq += $1 * $1; if ($1 > 25) late++ }
    END {
      mean = sum / NR
      printf "==> %s, scene flip intervals: %d flips, mean %.3f ms, sd %.3f ms, " \
             "p1 %.3f, median %.3f, p99 %.3f, max %.3f ms; %d over 25 ms (a flip dropped)\n",
             size, NR, mean, sqrt(sq / NR - mean * mean), v[int(NR * 0.01) + 1],
             v[int(NR / 2) + 1], v[int(NR * 0.99)], v[NR], late
    }'
  kill "$wm" "$xvfb" 2>/dev/null || true
  wait "$wm" "$xvfb" 2>/dev/null || true
done
