#!/usr/bin/env bash
# The web version's figures (tests/web/measure.cjs): the bytes the page transfers, the time
# to the first title-screen frame, a scene frame's cost in WebAssembly beside the native
# one, and the page's CPU share at 60 Hz in headless Chromium at 1280 x 1024 and 1920 x 1080
# beside a bare canvas page's (tests/web/baseline/). Takes about five minutes.
# Usage: scripts/measure-web.sh [cpu]   (cpu: the CPU table alone, about three minutes)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/prepare-browser.sh >/dev/null
node tests/web/measure.cjs "$@"
