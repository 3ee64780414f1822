#!/usr/bin/env bash
# Builds Korvel with AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-asan and runs the whole test suite there; any finding fails the
# test it happens in. Extra arguments go to ctest (e.g. `-L drawing`).
# Slower than the normal build: not part of scripts/test.sh.
#
# --ci (first argument): only the tests of the code that takes input from
# outside or crosses threads (the media engine, recording, the video mode and
# the rest of output, the gallery's image cache, the sharing uploads, the
# service client, and the program's own roads in app), built and run in
# ./build-asan-ci: only those libraries' test executables are built.
# It stays out of CI (.ci/run): cold, it costs about 2,700 CPU-seconds
# (build ~2,250, tests ~430), more than CI's whole budget, which the plain
# test build and run already mostly take.
set -euo pipefail
KORVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROOT="$KORVEL_ROOT"
BUILD="$ROOT/build-asan"
source "$ROOT/scripts/build-steps.sh"
targets=()
only=()
if [ "${1:-}" = "--ci" ]; then
  shift
  BUILD="$ROOT/build-asan-ci"
  labels=(output recording gallery sharing service app)
  targets=(korvel korvel_media_ffmpeg)
  for l in "${labels[@]}"; do targets+=("tests_$l"); done
  only=(-L "^($(IFS='|'; echo "${labels[*]}"))\$")
fi
bash "$ROOT/scripts/setup.sh"
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
korvel_configure "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKORVEL_BUILD_BENCH=OFF
korvel_build "$BUILD" "" ${targets[@]+"${targets[@]}"}
# A report names the line; the web window's tests set their own ASAN_OPTIONS
# (Qt WebEngine's page teardown trips new-delete-type-mismatch inside Chromium).
export UBSAN_OPTIONS="print_stacktrace=1"
# Leaks inside system libraries are not ours (scripts/lsan.supp). Qt's X11
# platform stays off GLX here: Mesa's driver, which Qt WebEngine's start-up
# OpenGL context loads, leaks at exit and is unloaded before a report could
# name it. No test needs OpenGL.
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export QT_XCB_GL_INTEGRATION=none
# LeakSanitizer's tracer crashes at exit on the thread-local storage of a
# library that was loaded and unloaded during the test (a stale dynamic-TLS
# entry, seen with the print support's plugins); thread-locals reached
# through __tls_get_addr are then not scanned for pointers.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
cd "$BUILD"
ctest --output-on-failure -j"$KORVEL_JOBS" --timeout 600 ${only[@]+"${only[@]}"} "$@"
