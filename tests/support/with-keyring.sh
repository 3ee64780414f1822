#!/usr/bin/env bash
# Runs a test inside a private D-Bus session with a fresh, unlocked
# gnome-keyring, so the Secret Service adapter is tested for real.
for a in "$@"; do case "$a" in --gtest_list_tests*) exec "$@";; esac; done
export KORVEL_KEYRING_HOME="$(mktemp -d)"
exec dbus-run-session -- bash -c '
  export HOME="$KORVEL_KEYRING_HOME"
  echo -n "korvel-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  export KORVEL_KEYRING_AVAILABLE=1
  "$@"; rc=$?
  rm -rf "$KORVEL_KEYRING_HOME"
  exit $rc' bash "$@"
