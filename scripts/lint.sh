#!/usr/bin/env bash
# The habits the test command holds, each finding with its file and line:
#   the layout of every C++ file (clang-format, dry run), the include arrows between layers,
#   the scripts checked by shellcheck, the JavaScript checked by ESLint (eslint.config.js) and
#   laid out as Prettier lays it out (.prettierrc.json), and clang-tidy over src/ (.clang-tidy
#   holds the checks). ESLint and Prettier are installed from package-lock.json when missing.
# Usage: scripts/lint.sh [BUILD_DIR]  (a build configured with CMAKE_EXPORT_COMPILE_COMMANDS;
# default build/). Warnings as errors come with the build itself.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
failed=0

mapfile -t cpp_files < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp')

echo "==> Format (clang-format --dry-run)"
clang-format --dry-run --Werror "${cpp_files[@]}" || failed=1

echo "==> Include arrows between the folders"
# What each folder of src/ may include of the project besides its own headers, from the bottom
# up; every arrow points down. The libraries link in the same order (README, "Layout"), so an
# include across libraries upwards is not even found; this also holds the arrows between the
# folders of one library (core, scene and render are the one program) and the SDL headers.
base=platform/base
below_engine="platform/formats platform/raster platform/sound $base"
engine="platform/engine $below_engine"
backends="platform/backends/headless platform/backends/desktop platform/backends/web platform/backends/windows"
declare -A may_include=(
  [platform/base]=""
  [platform/formats]="$base"
  [platform/raster]="$base"
  [platform/sound]="$base"
  [platform/engine]="$below_engine"
  [platform/views]="$engine"
  [platform/backends/headless]="platform/views $engine"
  [platform/backends/desktop]="platform/views $engine"
  [platform/backends/web]="platform/views $engine"
  [platform/backends/windows]="platform/views $engine"
  [facts]="$engine"
  [core]="facts $engine"
  [scene]="core facts $engine"
  [render]="scene core facts $engine"
  [src]="render scene core facts $backends platform/views $engine"  # main and the command line
)
# The SDL headers, by folder: the desktop backend's, and SDL2_ttf for the raster's glyphs.
declare -A may_include_sdl=([platform/backends/desktop]=any [platform/raster]='SDL_ttf\.h')
# The folder of a path under src/: platform/backends/NAME, platform/NAME, NAME, or src itself.
folder_of() {
  case "$1" in
    platform/backends/*/*) cut -d/ -f1-3 <<<"$1" ;;
    platform/*/*) cut -d/ -f1-2 <<<"$1" ;;
    */*) cut -d/ -f1 <<<"$1" ;;
    *) echo src ;;
  esac
}
declare -A arrows=()
while IFS=: read -r file line text; do
  from=$(folder_of "${file#src/}")
  if [[ ! -v may_include[$from] ]]; then
    echo "$file: the folder $from is missing from the lint's table of arrows"
    failed=1
    continue
  fi
  if [[ "$text" =~ ^#include\ \<(SDL[^>]*)\> ]]; then
    allowed_sdl="${may_include_sdl[$from]:-}"
    if [[ -z "$allowed_sdl" || ("$allowed_sdl" != any && ! "${BASH_REMATCH[1]}" =~ ^$allowed_sdl$) ]]; then
      echo "$file:$line: $from includes ${BASH_REMATCH[1]}: only the desktop backend sees SDL"
      failed=1
    fi
    continue
  fi
  [[ "$text" =~ ^#include\ \"([^\"]+)\" ]] || continue
  included="${BASH_REMATCH[1]}"
  [[ "$included" != */* && -f "$(dirname "$file")/$included" ]] && continue  # beside the file
  to=$(folder_of "$included")
  [[ "$to" == "$from" ]] && continue
  arrows[$from]+=" $to"
  if [[ " ${may_include[$from]} " != *" $to "* ]]; then
    echo "$file:$line: $from -> $to runs against the layers ($from may include: ${may_include[$from]:-nothing})"
    failed=1
  fi
done < <(git ls-files --cached --others --exclude-standard -- 'src/*.h' 'src/*.cpp' |
         xargs grep -nE '^#include [<"]' /dev/null)
for from in $(printf '%s\n' "${!arrows[@]}" | sort); do
  echo "  $from -> $(tr ' ' '\n' <<<"${arrows[$from]}" | sort -u | xargs)"
done

echo "==> Shell scripts (shellcheck)"
shellcheck scripts/*.sh windows/*.sh .ci/run || failed=1

echo "==> JavaScript (ESLint, Prettier)"
mapfile -t js_files < <(git ls-files --cached --others --exclude-standard -- '*.js' '*.cjs' '*.mjs')
if [[ ! -x node_modules/.bin/eslint || ! -x node_modules/.bin/prettier ]]; then
  echo "==> Installing ESLint and Prettier (package-lock.json)"
  npm ci --no-audit --no-fund >/dev/null
fi
node_modules/.bin/eslint --max-warnings 0 "${js_files[@]}" || failed=1
node_modules/.bin/prettier --check --log-level warn "${js_files[@]}" || failed=1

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
