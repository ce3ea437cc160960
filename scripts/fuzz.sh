#!/usr/bin/env bash
# Runs every fuzzer built in build-fuzz/ for the given number of seconds each (default 600).
# Crashing inputs are written to out/fuzz/<target>/. Build first with scripts/run-tests.sh or:
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSTACKEL_FUZZ=ON -DSTACKEL_TESTS=OFF
#   cmake --build build-fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
for target in build-fuzz/tests/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  mkdir -p "out/fuzz/$name/corpus"
  # The font fuzzer starts from a real face: DejaVu Sans Bold cut to a few glyphs, a composite
  # one and a kerned pair among them (fonttools' pyftsubset).
  if [[ "$name" == fuzz_font && -z "$(ls -A "out/fuzz/$name/corpus")" ]]; then
    pyftsubset /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf --unicodes=U+41,U+56,U+E9,U+BD --layout-features='*' \
      --no-hinting --output-file="out/fuzz/$name/corpus/dejavu-bold-subset.ttf" 2>/dev/null
  fi
  echo "==> $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="out/fuzz/$name/" \
    "out/fuzz/$name/corpus" 2>&1 | grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==|SUMMARY|Done)' || true
  if ls "out/fuzz/$name"/crash-* "out/fuzz/$name"/leak-* "out/fuzz/$name"/timeout-* >/dev/null 2>&1; then
    echo "$name found a failing input: see out/fuzz/$name/"; exit 1
  fi
done
