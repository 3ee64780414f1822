#!/usr/bin/env bash
# CTest fixture: starts one Xvfb on a free display (written to $2) or stops it.
set -euo pipefail
cmd=$1 file=$2
case "$cmd" in
start)
  rm -f "$file" "$file.pid"
  exec 3> "$file.tmp"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp +extension XTEST >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    if [ -s "$file.tmp" ]; then break; fi
    sleep 0.1
  done
  exec 3>&-
  if [ ! -s "$file.tmp" ]; then kill "$pid" 2>/dev/null || true; echo "Xvfb did not start" >&2; exit 1; fi
  echo ":$(tr -d '\n' < "$file.tmp")" > "$file"
  rm -f "$file.tmp"
  echo "$pid" > "$file.pid"
  disown "$pid" 2>/dev/null || true
  echo "Xvfb on $(cat "$file") (pid $pid)"
  ;;
stop)
  if [ -f "$file.pid" ]; then kill "$(cat "$file.pid")" 2>/dev/null || true; fi
  rm -f "$file" "$file.pid"
  ;;
esac
