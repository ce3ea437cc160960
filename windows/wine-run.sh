#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests, in the Wine prefix PREFIX (made by wineboot
# on its first use and kept, so later runs start in a fraction of a second), with Wine's
# debugger off so that a crash ends with a failing status instead of 0, and without Wine's own
# messages on standard error. Usage: windows/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
export WINEPREFIX="$1"
shift
export WINEDLLOVERRIDES="winedbg.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine turns the Unix side's file names and arguments into Windows ones through the locale's
# character set: a UTF-8 one, whatever the caller's locale, so that the names the tests pass
# beyond ASCII reach the program as they are (under the C locale they are cut to ASCII).
export LC_ALL=C.UTF-8
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$WINEPREFIX"
  # Several tests may start at once; one of them makes the prefix while the others wait.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  # Without .NET and the HTML engine, whose installers would ask on a display.
  [[ -f "$WINEPREFIX/system.reg" ]] || WINEDLLOVERRIDES="mscoree,mshtml=d" wineboot --init >/dev/null 2>&1
  flock -u 9
fi
exec wine "$@"
