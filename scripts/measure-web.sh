#!/usr/bin/env bash
# The web version's figures (tests/web/measure.cjs): the bytes the page transfers, the time
# to the first title-screen frame, a scene frame's cost in WebAssembly beside the native
# one, and the page's CPU share at 60 Hz in headless Chromium. Takes about two minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-web.sh >/dev/null
if [[ ! -d tests/web/node_modules/playwright-core ]]; then
  (cd tests/web && npm ci --no-audit --no-fund)
fi
node tests/web/measure.cjs
