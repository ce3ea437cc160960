#!/usr/bin/env bash
# Writes a Windows icon file holding PNG pictures of the sizes given, as Windows Vista and
# later read them: the icon directory, one entry a picture, then the pictures' bytes.
# Usage: windows/make-icon.sh OUT.ico SIZE:PICTURE.png...
set -euo pipefail
out="$1"
shift
# Little-endian integers of 1, 2 and 4 bytes.
byte() { printf '%b' "\\$(printf '%03o' "$(($1 & 255))")"; }
word() { byte "$1"; byte "$(($1 >> 8))"; }
dword() { word "$(($1 & 65535))"; word "$(($1 >> 16))"; }
{
  word 0
  word 1 # an icon
  word "$#"
  offset=$((6 + 16 * $#))
  for entry in "$@"; do
    size="${entry%%:*}"
    bytes=$(stat -c %s "${entry#*:}")
    byte "$((size % 256))" # 256 is written as 0
    byte "$((size % 256))"
    byte 0 # no palette
    byte 0
    word 1  # planes
    word 32 # bits a pixel
    dword "$bytes"
    dword "$offset"
    offset=$((offset + bytes))
  done
  for entry in "$@"; do cat "${entry#*:}"; done
} >"$out"
