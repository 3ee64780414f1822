#!/usr/bin/env bash
# Builds Korvel's test configuration in ./build-test and runs every test
# (unit, widget, Xvfb and stand-in service tests, the short fuzz runs), then
# prints the CPU time the build and the tests took. Extra arguments go to
# ctest (e.g. `-L drawing`).
#
# The test build optimises less than the program's Release build in ./build,
# which scripts/run.sh starts: -O1 for the libraries, -O0 for the test files;
# benchmarks are left out (build one there by name, or configure with
# -DKORVEL_BUILD_BENCH=ON), and so is the executable's launch-order layout,
# which only moves code (KORVEL_CODE_ORDER).
set -euo pipefail
KORVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$KORVEL_ROOT/build-test"
source "$KORVEL_ROOT/scripts/build-steps.sh"

# User+sys CPU seconds of this script's finished child processes so far
# (`times` must run in this shell, not in a subshell).
TIMES="$(mktemp)"
trap 'rm -f "$TIMES"' EXIT
cpu_seconds() {
  times >"$TIMES"
  CPU=$(awk 'NR == 2 { split($1, u, "m"); split($2, s, "m")
    printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$TIMES")
}

bash "$KORVEL_ROOT/scripts/setup.sh"
cpu_seconds
start=$CPU
korvel_configure "$BUILD" -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" \
  -DKORVEL_TEST_OPTIMIZE=-O0 -DKORVEL_BUILD_BENCH=OFF -DKORVEL_CODE_ORDER=OFF
korvel_build "$BUILD" 11
cpu_seconds
built=$CPU

cd "$BUILD"
status=0
# No retries: every test waits for conditions rather than for time, and
# each display test has an X server of its own, so one that fails has
# found a fault (in the program or in the test), loaded machine or not.
ctest --output-on-failure -j"$KORVEL_JOBS" --timeout 300 "$@" || status=$?
cpu_seconds
tested=$CPU
echo "test: CPU time: build $((built - start)) s, tests $((tested - built)) s" \
  "(user+sys; $((tested - start)) s in all)"
exit "$status"
