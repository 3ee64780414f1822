#!/usr/bin/env bash
# Configures and builds Korvel in ./build (after installing what it needs).
# With target names as arguments, builds only those (and what they need);
# without, every target: the program, the tools, the tests and the benchmarks.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE="${KORVEL_BUILD_TYPE:-Release}" >/dev/null
# AutoMoc does not notice a new Q_OBJECT header in an existing build folder;
# dropping its stamps makes it look again (moc itself reruns only on change).
find "$ROOT/build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
cmake --build "$ROOT/build" -j"$(nproc)" "${targets[@]}"
