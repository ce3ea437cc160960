#!/usr/bin/env bash
# Builds the Windows version (scripts/build-windows.sh), holds the files only it compiles to
# clang-tidy (.clang-tidy, as scripts/lint.sh holds the rest), and runs its tests under Wine:
# the unit tests built for mingw, and the whole-program tests of tests/windows/ (the native
# trace byte for byte, bad input, the window under a virtual X server). Every Wine run keeps
# Wine's debugger off (windows/wine-run.sh), so a crash fails the test that met it.
# Usage: scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-windows.sh

echo "==> clang-tidy over the Windows build's own files"
# clang reads the mingw headers as the cross compiler does: its target and its C++ library.
cxx_headers=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")/include/c++
mapfile -t windows_files < <(git ls-files -- 'src/*windows*.cpp' 'src/platform/backends/windows/*.cpp')
clang-tidy -p build-windows --quiet --extra-arg=--target=x86_64-w64-mingw32 \
  --extra-arg=-Wno-unknown-warning-option --extra-arg=-isystem"$cxx_headers" \
  --extra-arg=-isystem"$cxx_headers/x86_64-w64-mingw32" "${windows_files[@]}" >build-windows/clang-tidy.log 2>&1 || true
if sed "s/\x1b\[[0-9;]*m//g" build-windows/clang-tidy.log | grep -E "(warning|error): " | sort -u | grep .; then
  echo "==> clang-tidy found the problems above"
  exit 1
fi
echo "==> The Windows version's tests under Wine"
ctest --test-dir build-windows --output-on-failure -j"$(nproc)"
