#!/usr/bin/env bash
# The habits the test command holds, each finding with its file and line:
#   the layout of every C++ file (clang-format, dry run), the include arrows between layers,
#   the scripts checked by shellcheck, and clang-tidy over src/ (.clang-tidy holds the checks).
# Usage: scripts/lint.sh [BUILD_DIR]  (a build configured with CMAKE_EXPORT_COMPILE_COMMANDS;
# default build/). Warnings as errors come with the build itself.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
failed=0

mapfile -t cpp_files < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp')

echo "==> Format (clang-format --dry-run)"
clang-format --dry-run --Werror "${cpp_files[@]}" || failed=1

echo "==> Include arrows between the layers"
# forbidden FOLDER PATTERN WHY: an include matching PATTERN in a file under FOLDER is a finding.
forbidden() {
  local folder="$1" pattern="$2" why="$3" hits
  hits=$(grep -rnE --include='*.h' --include='*.cpp' "^#include [<\"]($pattern)" "$folder" || true)
  if [[ -n "$hits" ]]; then
    while IFS= read -r hit; do echo "$hit: $why"; done <<<"$hits"
    failed=1
  fi
}
for layer in src/core src/scene src/render; do
  forbidden "$layer" 'platform/backends/|SDL' "the program sees only the engine, never a backend or SDL"
  forbidden "$layer" 'command_line\.h' "the command line is read by main alone"
done
for folder in src/platform/engine src/platform/formats src/platform/raster src/platform/sound; do
  forbidden "$folder" 'platform/backends/|SDL\.h|SDL_[a-z]+\.h"' "the engine includes no backend"
  forbidden "$folder" 'core/|scene/|render/|command_line\.h' "nothing below the program includes it"
  forbidden "$folder" 'platform/views/' "the views are the presentation's, above the engine"
done
forbidden src/platform/backends 'core/|scene/|render/|command_line\.h' "nothing below the program includes it"
forbidden src/platform/views 'platform/backends/|SDL|core/|scene/|render/|command_line\.h' \
  "the views see only the engine"

echo "==> Shell scripts (shellcheck)"
shellcheck scripts/*.sh .ci/run || failed=1

echo "==> clang-tidy over src/"
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "$build/compile_commands.json is missing: configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON"
  failed=1
else
  # The build's GCC-only warning flags mean nothing to clang.
  run-clang-tidy -p "$build" -quiet -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option \
    "$PWD/src/" >"$build/clang-tidy.log" 2>&1 || true
  if sed "s/\x1b\[[0-9;]*m//g" "$build/clang-tidy.log" | grep -E "(warning|error): " | sort -u | grep .; then
    failed=1
  fi
fi

if ((failed)); then
  echo "==> Lint found the problems above"
  exit 1
fi
echo "==> Lint: clean"
