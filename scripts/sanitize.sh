#!/usr/bin/env bash
# Builds Korvel with AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-asan and runs the whole test suite there; any finding fails the
# test it happens in. Extra arguments go to ctest (e.g. `-L drawing`).
# Slower than the normal build: not part of scripts/test.sh.
#
# --ci (first argument): only the tests of the code that takes input from
# outside or crosses threads (the media engine, recording, the video mode,
# the gallery's image cache, the sharing uploads, the service client), built
# and run in ./build-asan-ci: only their executables are built, so ctest
# runs exactly those (the others are left out as not built).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-asan"
targets=()
only=()
if [ "${1:-}" = "--ci" ]; then
  shift
  BUILD="$ROOT/build-asan-ci"
  targets=(korvel korvel_media_ffmpeg korvel_recorder
    output_test_media_rules output_test_media_probe output_test_media_export
    output_test_media_images output_test_video_annotation output_test_video_export
    output_test_video_editor_content output_test_video_mode_xvfb app_test_video_road_xvfb
    recording_test_engine recording_test_webcam recording_test_screen_recorder_x11
    gallery_test_image_cache sharing_test_upload_window sharing_test_share_window
    service_test_http_transport service_test_network_engine service_test_request_layer
    service_test_codec_and_settings service_test_movie_thumbnail service_test_service_standin)
  only=(-E '_NOT_BUILT$')
fi
JOBS="${KORVEL_JOBS:-$(nproc)}"
bash "$ROOT/scripts/setup.sh"
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKORVEL_BUILD_BENCH=OFF >/dev/null
find "$BUILD" -path '*_autogen/timestamp' -delete 2>/dev/null || true
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$BUILD" -j"$JOBS" --target "${targets[@]}"
else
  cmake --build "$BUILD" -j"$JOBS"
fi
# A report names the line; the web window's tests set their own ASAN_OPTIONS
# (Qt WebEngine's page teardown trips new-delete-type-mismatch inside Chromium).
export UBSAN_OPTIONS="print_stacktrace=1"
# Leaks inside system libraries are not ours (scripts/lsan.supp). Qt's X11
# platform stays off GLX here: Mesa's driver, which Qt WebEngine's start-up
# OpenGL context loads, leaks at exit and is unloaded before a report could
# name it. No test needs OpenGL.
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export QT_XCB_GL_INTEGRATION=none
cd "$BUILD"
ctest --output-on-failure -j"$JOBS" --timeout 600 ${only[@]+"${only[@]}"} "$@"
