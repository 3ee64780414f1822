#!/usr/bin/env bash
# Runs a test executable against the fixture's Xvfb (display read from $1).
# Test discovery (--gtest_list_tests) needs no display.
file=$1; shift
if [ -f "$file" ]; then
  export DISPLAY="$(cat "$file")"
  export QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi
exec "$@"
