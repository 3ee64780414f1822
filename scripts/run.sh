#!/usr/bin/env bash
# Builds what it runs (Korvel, its modules and the stand-in service; the
# tests are built by scripts/test.sh, the benchmarks on request) and starts
# Korvel in the tray. With no hosted-service domain configured, it first
# starts the local stand-in service (tools/) with a demo account and points
# Korvel at it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KORVEL_FIRST_BUILD_MINUTES=12 bash "$ROOT/scripts/build.sh" korvel korvel-standin
if [ -x "$ROOT/scripts/run-with-standin.sh" ]; then
  exec bash "$ROOT/scripts/run-with-standin.sh" "$@"
fi
exec "$ROOT/build/src/main/korvel" "$@"
