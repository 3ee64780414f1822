#!/usr/bin/env bash
# Builds Korvel with AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-asan and runs the whole test suite there; any finding fails the
# test it happens in. Extra arguments go to ctest (e.g. `-L drawing`).
# Slower than the normal build: not part of scripts/test.sh.
#
# --ci (first argument): only the tests of the code that takes input from
# outside or crosses threads (the media engine, recording, the video mode and
# the rest of output, the gallery's image cache, the sharing uploads and
# downloads, the service client and the stand-ins it talks to, and the
# program's own roads in app, with the single-instance request's fuzz
# replay), built and run in ./build-asan-ci: only those test executables
# are built.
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
also=()
if [ "${1:-}" = "--ci" ]; then
  shift
  BUILD="$ROOT/build-asan-ci"
  labels=(output recording gallery sharing service app)
  targets=(korvel korvel_media_ffmpeg)
  for l in "${labels[@]}"; do targets+=("tests_$l"); done
  only=(-L "^($(IFS='|'; echo "${labels[*]}"))\$")
  # The single-instance socket reads what any local peer sends; its fuzz
  # replay is labelled with the platform, whose other tests are left out.
  targets+=(fuzz_instance_request_replay)
  also=(-R '^fuzz_fuzz_instance_request$')
fi
bash "$ROOT/scripts/setup.sh"
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
korvel_configure "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKORVEL_BUILD_BENCH=OFF -DKORVEL_CODE_ORDER=OFF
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
status=0
ctest --output-on-failure -j"$KORVEL_JOBS" --timeout 600 ${only[@]+"${only[@]}"} "$@" || status=$?
if [ ${#also[@]} -gt 0 ] && [ $# -eq 0 ]; then
  ctest --output-on-failure --timeout 600 "${also[@]}" || status=$?
fi
exit "$status"
