#!/usr/bin/env bash
# Builds Korvel (Release) in ./build after installing what it needs.
# With target names as arguments, builds only those and what they need
# (scripts/run.sh builds the program, its modules and the stand-in; a
# benchmark is built by naming it, e.g. `bash scripts/build.sh bench_canvas`);
# without, every target. The tests are built and run by scripts/test.sh in
# ./build-test.
set -euo pipefail
KORVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$KORVEL_ROOT/scripts/build-steps.sh"
bash "$KORVEL_ROOT/scripts/setup.sh"
korvel_configure "$KORVEL_ROOT/build" -DCMAKE_BUILD_TYPE="${KORVEL_BUILD_TYPE:-Release}"
korvel_build "$KORVEL_ROOT/build" "${KORVEL_FIRST_BUILD_MINUTES:-}" "$@"
