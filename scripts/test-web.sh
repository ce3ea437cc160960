#!/usr/bin/env bash
# The browser tests of the web version: builds it (scripts/build-web.sh), installs the pinned
# playwright-core (tests/web/package-lock.json) when it is missing, and runs tests/web/ in
# Debian's headless Chromium against the native build's headless runs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/prepare-browser.sh
echo "==> Browser tests (tests/web/)"
# One line a test, in the Test Anything Protocol, with the counts at the end.
node --test --test-reporter=tap tests/web/
