#!/usr/bin/env bash
# Prints the time that the release files carry (the Windows zip's entries, the Debian
# package's files), in seconds since 1970: SOURCE_DATE_EPOCH when the environment sets it,
# else the date of data/changelog's newest entry, as Debian's package builds take it. Two
# builds of one commit so give the same files, wherever and whenever they are made.
# Usage: scripts/source-date-epoch.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -n "${SOURCE_DATE_EPOCH:-}" ]]; then
  echo "$SOURCE_DATE_EPOCH"
  exit 0
fi
# The trailer line of the newest entry: " -- NAME <MAIL>  DATE".
trailer=$(grep -m 1 '^ -- .*>  ' data/changelog)
date -u -d "${trailer#*>  }" +%s
