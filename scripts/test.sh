#!/usr/bin/env bash
# Builds Korvel and runs every test (unit, widget, Xvfb and stand-in service
# tests), then the short fuzz runs.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/build.sh"
cd "$ROOT/build"
ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@"
