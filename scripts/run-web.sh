#!/usr/bin/env bash
# Builds the web version (scripts/build-web.sh) and serves build-web/site/ on the loopback
# address only (web/server/serve.js: files precompressed, no folder listings), printing the address
# to open. Usage: scripts/run-web.sh [PORT]  (default 8640)
set -euo pipefail
cd "$(dirname "$0")/.."

port="${1:-8640}"
bash scripts/build-web.sh
echo "==> Serving build-web/site/ (Ctrl+C stops)"
exec node web/server/serve.js build-web/site "$port"
