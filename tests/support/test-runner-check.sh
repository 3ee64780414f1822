#!/usr/bin/env bash
# Checks korvel-test-run ($1): the test's exit status comes through, nothing
# the test started outlives it (a daemon that left its process tree
# included), a display test gets an X server and a session bus of its own
# that end with it, a test past its deadline is ended with everything it
# started, and so is a test whose runner is told to stop.
set -u
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
gone() { # pid: true once no such process runs (up to 5 s)
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

"$runner" -- sh -c 'exit 7'
[ $? = 7 ] || fail "the test's exit status did not come through"

# A daemon: started in its own session by a process that then ended.
"$runner" -- sh -c 'sh -c "setsid sleep 300 </dev/null >/dev/null 2>&1 & echo \$! >$0/daemon"' "$work"
[ $? = 0 ] || fail "a test that passed failed"
gone "$(cat "$work/daemon")" || fail "a daemon outlived the test that started it"

"$runner" --xvfb -- sh -c 'echo "$DISPLAY $QT_QPA_PLATFORM" >$0/display
  pgrep -P "$PPID" -x Xvfb >$0/xvfb && xdotool getmouselocation >/dev/null' "$work"
[ $? = 0 ] || fail "the test could not use its X server"
read -r display platform <"$work/display"
case "$display $platform" in :[0-9]*" xcb") ;; *) fail "no display given: '$display $platform'" ;; esac
gone "$(cat "$work/xvfb")" || fail "the test's X server outlived it"

# ... and a session bus of its own, which ends with it.
"$runner" --xvfb -- sh -c 'pgrep -P "$PPID" -x dbus-daemon >$0/bus &&
  dbus-send --session --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.GetId >/dev/null' "$work"
[ $? = 0 ] || fail "the display test had no session bus of its own"
gone "$(cat "$work/bus")" || fail "the test's session bus outlived it"

"$runner" --deadline 1 -- sh -c 'sleep 300 & echo $! >$0/hung; wait' "$work" 2>"$work/stacks"
[ $? != 0 ] || fail "a test past its deadline passed"
grep -q "still runs after 1 s" "$work/stacks" || fail "no word of the deadline"
gone "$(cat "$work/hung")" || fail "a child of a test past its deadline outlived it"

"$runner" -- sh -c 'sleep 300 & echo $! >$0/stopped; wait' "$work" &
runner_pid=$!
for _ in $(seq 50); do [ -s "$work/stopped" ] && break; sleep 0.1; done
kill -TERM "$runner_pid"
wait "$runner_pid"
[ $? = 143 ] || fail "a stopped runner did not end by the signal"
gone "$(cat "$work/stopped")" || fail "a child of a stopped test outlived it"

exit $failed
