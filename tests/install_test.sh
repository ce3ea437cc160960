#!/usr/bin/env bash
# Installing and packaging stackel as a user would, from a finished build folder:
#   install  cmake --install into a temporary prefix; the installed program, run from another
#            folder, finds its files and shows what the build folder's shows; without them it
#            says where it looked; the manual page lists every option and renders cleanly
#   package  cpack builds stackel_VERSION_amd64.deb, the same bytes under another umask; its
#            dependencies, its files unpacked with
#            dpkg-deb -x and run from there; lintian reports no error or warning;
#            desktop-file-validate accepts the desktop entry
# Usage: tests/install_test.sh install|package BUILD_DIR
set -euo pipefail

part="$1"
build="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The screenshot of one scene flip, written by the program at $1 run from an empty folder.
shot_of() {
  local program="$1" name="$2"
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && "$program" --headless --seed 4 --frames 1390 --screenshot "1390:$work/$name.png")
}

# The files every installation holds, under the prefix $1, the manual page as $2.
check_installed_files() {
  local prefix="$1" man="$2" size
  [[ -x "$prefix/bin/stackel" ]] || fail "no executable $prefix/bin/stackel"
  local count
  count=$(find "$prefix/share/stackel" -maxdepth 1 -type f \( -name '*.bmp' -o -name '*.wav' \) | wc -l)
  [[ "$count" == 48 ]] || fail "$prefix/share/stackel holds $count pictures and sounds, not 48"
  [[ -f "$prefix/share/applications/stackel.desktop" ]] || fail "no desktop entry"
  for size in 16 24 32 48 64 128 256; do
    local icon="$prefix/share/icons/hicolor/${size}x${size}/apps/stackel.png"
    if [[ ! -f "$icon" ]]; then
      fail "no icon $icon"
    elif [[ "$(identify -format '%wx%h' "$icon")" != "${size}x${size}" ]]; then
      fail "$icon is $(identify -format '%wx%h' "$icon"), not ${size}x${size}"
    fi
  done
  [[ -f "$prefix/$man" ]] || fail "no manual page $prefix/$man"
}

check_same_shot() {
  if ! cmp -s "$work/build.png" "$work/$1.png"; then fail "the $1 program's screenshot differs from the build folder's"; fi
}

case "$part" in
  install)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    check_installed_files "$work/prefix" share/man/man6/stackel.6.gz
    shot_of "$build/stackel" build
    shot_of "$work/prefix/bin/stackel" installed
    check_same_shot installed

    # Without its files the program ends at once with one line saying where it looked and
    # why each place would not do: the share folder as each case leaves it, against the
    # reason given for it.
    mkdir -p "$work/alone/bin"
    cp "$work/prefix/bin/stackel" "$work/alone/bin/"
    share="$work/alone/share/stackel"
    for case in "missing:no such folder" \
                "file:not a folder" \
                "empty:splash.bmp: No such file or directory" \
                "loop:splash.bmp: Too many levels of symbolic links" \
                "directory:splash.bmp: it is a directory, not a file" \
                "fifo:splash.bmp: it is not a plain file (a device, FIFO or socket)"; do
      rm -rf "$work/alone/share"
      mkdir -p "$work/alone/share"
      case "${case%%:*}" in
        file) touch "$share" ;;
        empty) mkdir "$share" ;;
        loop) mkdir "$share" && ln -s splash.bmp "$share/splash.bmp" ;;
        directory) mkdir -p "$share/splash.bmp" ;;
        fifo) mkdir "$share" && mkfifo "$share/splash.bmp" ;;
      esac
      status=0
      "$work/alone/bin/stackel" --headless --frames 5 2>"$work/alone.err" || status=$?
      expected="stackel: cannot find the pictures and sounds beside $work/alone/bin/stackel (splash.bmp: No such file or directory) or in $share (${case#*:}); --assets DIR names their folder"
      [[ "$status" == 1 && "$(cat "$work/alone.err")" == "$expected" ]] ||
        fail "a program without its files (${case%%:*}): status $status, said: $(cat "$work/alone.err")"
    done
    status=0
    "$work/prefix/bin/stackel" --headless --frames 5 --assets "$work/none" 2>"$work/none.err" || status=$?
    [[ "$status" == 1 && "$(cat "$work/none.err")" == "stackel: --assets $work/none: no such folder" ]] ||
      fail "--assets of a missing folder: status $status, said: $(cat "$work/none.err")"

    # The manual page: every option of --help and every key, rendered without a warning.
    page="$work/stackel.6"
    gzip -dc "$work/prefix/share/man/man6/stackel.6.gz" >"$page"
    # The program and its page give the version CMakeLists.txt sets.
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    [[ "$("$work/prefix/bin/stackel" --version)" == "stackel $version" ]] ||
      fail "--version says $("$work/prefix/bin/stackel" --version), not stackel $version"
    grep -q "^\.TH STACKEL 6 [0-9-]* \"stackel $version\"" "$page" ||
      fail "the manual page's heading does not name stackel $version: $(head -1 "$page")"
    warnings=$(LC_ALL=C.UTF-8 groff -ww -man -z "$page" 2>&1)
    [[ -z "$warnings" ]] || fail "groff warns about the manual page: $warnings"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [[ -z "$warnings" ]] || fail "man warns about the manual page: $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
    for option in $("$build/stackel" --help | grep -oE '^  --[a-z-]+'; echo --help --version); do
      grep -qF -- "$option" <<<"$text" || fail "the manual page does not list $option"
    done
    for key in "space bar" "Alt+Enter" "bikini bottoms"; do
      grep -qF -- "$key" <<<"$text" || fail "the manual page does not name the key or click: $key"
    done
    ;;
  package)
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null 2>"$work/cpack.err" ||
      { cat "$work/cpack.err" >&2; exit 1; }
    deb="$work/out/stackel_${version}_amd64.deb"
    [[ -f "$deb" ]] || { fail "cpack wrote no $deb"; exit 1; }
    # The same package under another umask: cpack takes its members' modes from its own files.
    if [[ $(umask) == 0022 ]]; then other_umask=0002; else other_umask=0022; fi
    (umask "$other_umask" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/other-umask" >/dev/null 2>&1)
    cmp -s "$deb" "$work/other-umask/$(basename "$deb")" ||
      fail "under umask $other_umask the package differs: $(diff <(ar tv "$deb") <(ar tv "$work/other-umask/$(basename "$deb")") | tr '\n' ' ')"
    [[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] ||
      fail "the package's version is $(dpkg-deb -f "$deb" Version), not $version"
    depends=$(dpkg-deb -f "$deb" Depends)
    for wanted in fonts-liberation fonts-dejavu-core libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 zlib1g \
      libwebpmux3 libc6 libstdc++6; do
      [[ ", $depends," == *", $wanted "* || ", $depends," == *", $wanted,"* ]] ||
        fail "the package does not depend on $wanted: $depends"
    done
    dpkg-deb -x "$deb" "$work/root"
    check_installed_files "$work/root/usr" share/man/man6/stackel.6.gz
    for doc in copyright changelog.gz; do
      [[ -f "$work/root/usr/share/doc/stackel/$doc" ]] || fail "no /usr/share/doc/stackel/$doc"
    done
    shot_of "$build/stackel" build
    shot_of "$work/root/usr/bin/stackel" packaged
    check_same_shot packaged

    findings=$(lintian --fail-on none "$deb" 2>&1 | grep -E '^[EW]: ' || true)
    [[ -z "$findings" ]] || fail "lintian: $findings"
    desktop-file-validate "$work/root/usr/share/applications/stackel.desktop" >"$work/validate.txt" 2>&1 ||
      fail "desktop-file-validate: $(cat "$work/validate.txt")"
    [[ ! -s "$work/validate.txt" ]] || fail "desktop-file-validate: $(cat "$work/validate.txt")"
    ;;
  *)
    echo "usage: $0 install|package BUILD_DIR" >&2
    exit 2
    ;;
esac

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
