#!/usr/bin/env bash
# Builds what it runs (Korvel and the stand-in service; the tests and the
# benchmarks are built by scripts/test.sh) and starts Korvel in the tray.
# With no hosted-service domain configured, it first starts the local
# stand-in service (tools/) with a demo account and points Korvel at it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/build.sh" korvel korvel-standin
if [ -x "$ROOT/scripts/run-with-standin.sh" ]; then
  exec bash "$ROOT/scripts/run-with-standin.sh" "$@"
fi
exec "$ROOT/build/src/main/korvel" "$@"
