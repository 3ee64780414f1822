#!/usr/bin/env bash
# Writes src/main/launch-order.txt: the functions of the korvel executable
# that its launch and the idle tray run (the What's New-free everyday start,
# the first capture's readying included). The link lays them out side by
# side (src/main/CMakeLists.txt), so a start maps a few contiguous pages of
# code instead of one 64 KiB run around every function it calls.
#
# Builds the Release program and the start-up bench, then runs the program
# under callgrind in the bench's tray (valgrind and Xvfb: `bash
# scripts/setup.sh --bench`). Run it again when the launch changes much;
# a list that has fallen behind only costs memory, never correctness.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/build.sh" korvel bench_startup
KORVEL="$ROOT/build/src/main/korvel"
WORK="$(mktemp -d /tmp/korvel-launch-order-XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

# The bench starts the profiled program as it starts Korvel: its pid
# (valgrind's, after the exec) is the one the tray icon names.
cat >"$WORK/profiled" <<WRAPPER
#!/bin/sh
exec valgrind --tool=callgrind --demangle=no --callgrind-out-file="$WORK/callgrind.%p" "$KORVEL"
WRAPPER
chmod +x "$WORK/profiled"
xvfb-run -a -s "-screen 0 1920x1080x24" "$ROOT/build/bench/startup/bench_startup" \
  --rounds 1 --idle 15 --program "profiled=$WORK/profiled" >"$WORK/bench.log" &
bench=$!
# The bench ends each program with SIGTERM and soon SIGKILL, before
# callgrind could write its figures at the exit: they are taken every
# second instead (each dump holds what ran since the one before), so the
# way out is not among them either.
while kill -0 "$bench" 2>/dev/null; do
  sleep 1
  for pid in $(pgrep -f -- "--callgrind-out-file=$WORK/" || true); do
    callgrind_control -d "$pid" >/dev/null 2>&1 || true
  done
done
wait "$bench"

# Functions with a cost of their own in the executable's object (which
# valgrind names "???" for code outside the section named .text). Names are
# compressed in callgrind's files, "(id) name" the first time and "(id)"
# after, also in a process's later dumps: its files are read in order.
awk -v exe="$KORVEL" '
  function name(table, s,   id) {
    if (match(s, /^\([0-9]+\)/)) {
      id = substr(s, 2, RLENGTH - 2)
      if (length(s) > RLENGTH) table[id] = substr(s, RLENGTH + 2)
      return table[id]
    }
    return s
  }
  /^ob=/ { ob = name(objects, substr($0, 4)); next }
  /^cob=/ { name(objects, substr($0, 5)); next }
  /^cfn=/ { name(functions, substr($0, 5)); next }
  /^fn=/ { fn = name(functions, substr($0, 4)); pending = 1; next }
  pending && /^[0-9+*-]/ { if (ob == exe || ob == "???") print fn; pending = 0 }
' $(ls -v "$WORK"/callgrind.*) | grep -E '^[A-Za-z0-9_.$]+$' | sort -u >"$WORK/run"

# Only the executable's own functions count. A complete-object constructor
# or destructor is often an alias of the base one, whose section carries
# the other name: every name at a run function's address goes in.
nm --defined-only "$KORVEL" | awk '$2 ~ /^[tTwW]$/ { print $1, $3 }' >"$WORK/symbols"
awk 'NR == FNR { run[$1] = 1; next } { names[$1] = names[$1] " " $2; if ($2 in run) hot[$1] = 1 }
     END { for (a in hot) { n = split(names[a], list, " "); for (i = 1; i <= n; i++) print list[i] } }' \
  "$WORK/run" "$WORK/symbols" | sort -u >"$ROOT/src/main/launch-order.txt"
echo "launch-order: $(wc -l <"$WORK/run") functions run, $(wc -l <"$ROOT/src/main/launch-order.txt")" \
  "names in src/main/launch-order.txt"
