#!/usr/bin/env bash
# Builds the release files a second time, from a copy of the sources in another folder, at
# another time, in another time zone and under another umask (002 after 022, else 022: the
# files' own modes differ), and compares them byte for byte with the first build's: the Windows zip (build-windows/stackel-windows.zip), the Debian package (cpack in
# build/) and the site (build-web/site/). The second build makes only what those need (no
# tests). Prints each file that differs, and which of its parts.
# Usage: tests/reproducible_test.sh   (after scripts/build-windows.sh and scripts/build-web.sh,
# as scripts/run-tests.sh runs it)
set -euo pipefail
cd "$(dirname "$0")/.."
first="$PWD"
for f in build/CPackConfig.cmake build-windows/stackel-windows.zip build-web/site/index.html; do
  [[ -f "$f" ]] || { echo "no $f: build the Windows version and the site first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/stackel-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

echo "==> The first build's Debian package"
cpack -G DEB --config build/CPackConfig.cmake -B "$work/first-deb" >/dev/null

# The second build: the same files (committed or not, as git would take them) under a longer,
# other path, so that a build path anywhere in the files shows.
second="$work/elsewhere/a-second-copy/stackel"
mkdir -p "$second"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  if [[ -e "$f" ]]; then printf '%s\0' "$f"; fi
done | tar -c --null -T - | tar -x -C "$second"
if [[ $(umask) == 0022 ]]; then second_umask=0002; else second_umask=0022; fi
echo "==> The second build, in $second, under umask $second_umask"
start=$SECONDS
(
  cd "$second"
  umask "$second_umask"
  export TZ=Pacific/Kiritimati STACKEL_CMAKE_ARGS="-DSTACKEL_TESTS=OFF"
  bash scripts/setup.sh run >"$work/second-native.log" 2>&1 || { cat "$work/second-native.log" >&2; exit 1; }
  cpack -G DEB --config build/CPackConfig.cmake -B "$work/second-deb" >/dev/null
  bash scripts/build-windows.sh >"$work/second-windows.log" 2>&1 || { cat "$work/second-windows.log" >&2; exit 1; }
  bash scripts/build-web.sh >"$work/second-web.log" 2>&1 || { cat "$work/second-web.log" >&2; exit 1; }
)
echo "==> The second build took $((SECONDS - start)) s"

# compare_trees A B WHAT: every file of A in B and the same, and no file more in B.
compare_trees() {
  local a="$1" b="$2" what="$3" f
  while IFS= read -r -d '' f; do
    if [[ ! -e "$b/$f" ]]; then
      fail "$what: $f only in the first build"
    elif ! cmp -s "$a/$f" "$b/$f"; then
      fail "$what: $f differs ($(cmp "$a/$f" "$b/$f" 2>&1 | sed 's/.*differ: //'))"
    fi
  done < <(cd "$a" && find . -type f -print0 | sort -z)
  while IFS= read -r -d '' f; do
    [[ -e "$a/$f" ]] || fail "$what: $f only in the second build"
  done < <(cd "$b" && find . -type f -print0 | sort -z)
}

# compare_files A B WHAT: byte for byte; when they differ, which of their entries do.
compare_files() {
  local a="$1" b="$2" what="$3"
  cmp -s "$a" "$b" && return 0
  fail "$what differs: $(cmp "$a" "$b" 2>&1 | sed 's/.*differ: //')"
  mkdir -p "$work/unpacked/$what/first" "$work/unpacked/$what/second"
  case "$a" in
    *.zip)
      unzip -q "$a" -d "$work/unpacked/$what/first"
      unzip -q "$b" -d "$work/unpacked/$what/second"
      diff <(unzip -Zv "$a" | grep -v '^Archive:') <(unzip -Zv "$b" | grep -v '^Archive:') | head -n 20 >&2 || true
      ;;
    *.deb)
      dpkg-deb -R "$a" "$work/unpacked/$what/first"
      dpkg-deb -R "$b" "$work/unpacked/$what/second"
      diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$b") | head -n 20 >&2 || true
      ;;
  esac
  compare_trees "$work/unpacked/$what/first" "$work/unpacked/$what/second" "$what"
}

compare_files "$first/build-windows/stackel-windows.zip" "$second/build-windows/stackel-windows.zip" stackel-windows.zip
deb=$(cd "$work/first-deb" && ls stackel_*_amd64.deb)
compare_files "$work/first-deb/$deb" "$work/second-deb/$deb" "$deb"
compare_trees "$first/build-web/site" "$second/build-web/site" site

if ((failures)); then
  echo "==> $failures differences between two builds of the same files" >&2
  exit 1
fi
echo "==> Two builds give the same stackel-windows.zip, $deb and site"
