#!/usr/bin/env bash
# Builds stackel (warnings are errors), lints it (scripts/lint.sh) and runs every test: the
# unit and end-to-end tests, the web version in a browser, the Windows version under Wine, the
# same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of
# each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test
jobs="$(nproc)"

bash scripts/lint.sh build

echo "==> Running the tests"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "==> The web version in a browser"
bash scripts/test-web.sh

echo "==> The Windows version under Wine"
bash scripts/test-windows.sh

echo "==> Two builds of the release files, compared byte for byte"
bash tests/reproducible_test.sh

echo "==> Building and running the tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSTACKEL_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

if [[ -d tests/fuzz ]] && ls tests/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  echo "==> Building the fuzzers (clang, libFuzzer) and running each briefly"
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DSTACKEL_FUZZ=ON -DSTACKEL_TESTS=OFF >/dev/null
  fuzzers=()
  for source in tests/fuzz/fuzz_*.cpp; do fuzzers+=("$(basename "$source" .cpp)"); done
  cmake --build build-fuzz -j"$jobs" --target "${fuzzers[@]}"
  bash scripts/fuzz.sh "${STACKEL_FUZZ_SECONDS:-20}"
fi
echo "==> All tests passed"
