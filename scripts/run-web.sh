#!/usr/bin/env bash
# Builds the web version (scripts/build-web.sh) and serves build-web/site/ on the loopback
# address only, printing the address to open. Usage: scripts/run-web.sh [PORT]  (default 8640)
set -euo pipefail
cd "$(dirname "$0")/.."

port="${1:-8640}"
bash scripts/build-web.sh
echo "==> Serving build-web/site/ at http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
