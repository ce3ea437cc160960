#!/usr/bin/env bash
# The web version's figures (tests/web/measure.cjs): the bytes the page transfers, the time
# to the first title-screen frame, a scene frame's cost in WebAssembly beside the native
# one, and the page's CPU share at 60 Hz in headless Chromium. Takes about two minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/prepare-browser.sh >/dev/null
node tests/web/measure.cjs "$@"
