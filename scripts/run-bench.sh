#!/usr/bin/env bash
# Builds the release benchmarks and measures: the frame benchmarks five times over, medians
# reported as multiples of the memory floor of the same run; the headless start-up to the
# first flip (median of 11 runs); the peak resident memory of a headless run of 2000 frames.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Debian packages (Google Benchmark, pixman and SDL2 for the peers, time) come with the
# test set-up.
bash scripts/setup.sh test >/dev/null

build="build-bench"
jobs="$(nproc)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTACKEL_BENCH=ON -DSTACKEL_TESTS=OFF >/dev/null
# The benchmark depends on the generated pictures, so building it generates them.
cmake --build "$build" -j"$jobs" --target stackel stackel_bench stackel_assets

echo "==> $(nproc) processors, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "==> Frame benchmarks (five repetitions, medians)"
# Interleaving the repetitions spreads whatever else the machine is doing over every case
# alike, so the ratios to the floor stay fair on a busy machine.
"$build/bench/stackel_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true "$@"

echo "==> Start-up to the first flip, headless"
# The first run fills fontconfig's cache and the page cache; it is not counted.
"$build/stackel" --headless --frames 1 >/dev/null
startups=()
for _ in $(seq 11); do
  start=$(date +%s%N)
  "$build/stackel" --headless --frames 1 >/dev/null
  startups+=($(( ($(date +%s%N) - start) / 1000 )))
done
median=$(printf '%s\n' "${startups[@]}" | sort -n | sed -n 6p)
echo "  median of 11 runs: $((median / 1000)).$(printf '%03d' $((median % 1000))) ms"

echo "==> Peak resident memory, headless run of 2000 frames"
peak=$(/usr/bin/time -f '%M' "$build/stackel" --headless --frames 2000 2>&1 >/dev/null | tail -1)
echo "  $((peak / 1024)) MB ($peak kB)"
