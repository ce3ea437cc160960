#!/usr/bin/env bash
# What every run of the web version in a browser needs: the built site (scripts/build-web.sh,
# which installs what is missing) and the pinned playwright-core and axe-core
# (tests/web/package-lock.json),
# installed when it is missing. Used by test-web.sh, measure-web.sh and make-docs-pictures.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-web.sh
if [[ ! -d tests/web/node_modules/playwright-core || ! -d tests/web/node_modules/axe-core ]]; then
  echo "==> Installing playwright-core and axe-core (tests/web/package-lock.json)"
  (cd tests/web && npm ci --no-audit --no-fund)
fi
