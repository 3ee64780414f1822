#!/usr/bin/env bash
# Starts Korvel against the local stand-in hosted service (tools/standin).
#
# The stand-in keeps its data and CA under ~/.local/share/korvel-standin,
# listens on 127.0.0.1 on the same port every run (kept in its data folder,
# so the company domain Korvel saved at sign-in stays valid) and has a demo
# account
# (demo@korvel.localhost, password from $KORVEL_STANDIN_DEMO_PASSWORD or
# "korvel-demo"). Korvel reads where the service is from:
#   KORVEL_SERVICE_BASE_URL  https://127.0.0.1:<port>
#   KORVEL_CA_FILE           the stand-in's CA certificate (PEM)
# When KORVEL_SERVICE_BASE_URL is already set, Korvel starts against that
# service and no stand-in is started. The stand-in stops when Korvel exits.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
KORVEL="$BUILD/src/main/korvel"
STANDIN="$BUILD/tools/standin/korvel-standin"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run-with-standin: Korvel needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set" >&2
  exit 1
fi
if [ -n "${KORVEL_SERVICE_BASE_URL:-}" ]; then
  exec "$KORVEL" "$@"
fi
for bin in "$KORVEL" "$STANDIN"; do
  if [ ! -x "$bin" ]; then
    echo "run-with-standin: $bin is missing; build first (scripts/build.sh)" >&2
    exit 1
  fi
done

DATA="${XDG_DATA_HOME:-$HOME/.local/share}/korvel-standin"
mkdir -p "$DATA"
chmod 700 "$DATA"
RUN="$(mktemp -d "${TMPDIR:-/tmp}/korvel-standin-run.XXXXXX")"
PORT_FILE="$RUN/port"

# The stand-in decrypts login passwords with the key Korvel encrypts them
# with: Korvel's "ServicePasswordKey" setting, whose default is this value.
PASSWORD_KEY="${KORVEL_PASSWORD_KEY:-6f1c2a9e4b7d30858e2f61c9a4d07b3e}"
# The problem-report account on the stand-in; Korvel learns it from the
# KORVEL_REPORT_* variables below (it has no report account of its own).
REPORT_USER="reports@korvel.localhost"
REPORT_PASSWORD="${KORVEL_STANDIN_REPORT_PASSWORD:-report1}"

"$STANDIN" --data-dir "$DATA" --tls-dir "$DATA/tls" --host 127.0.0.1 --keep-port \
  --port-file "$PORT_FILE" --demo --password-key "$PASSWORD_KEY" \
  --report-account "$REPORT_USER:$REPORT_PASSWORD" --report-team 1 \
  --log-file "$DATA/requests.log" >"$RUN/banner" &
STANDIN_PID=$!

stop_standin() {
  if kill -0 "$STANDIN_PID" 2>/dev/null; then
    kill -TERM "$STANDIN_PID" 2>/dev/null || true
    wait "$STANDIN_PID" 2>/dev/null || true
  fi
  rm -rf "$RUN"
}
trap stop_standin EXIT
trap 'exit 130' INT TERM # until Korvel runs

for _ in $(seq 1 100); do
  [ -s "$PORT_FILE" ] && break
  if ! kill -0 "$STANDIN_PID" 2>/dev/null; then
    echo "run-with-standin: the stand-in did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$PORT_FILE" ]; then
  echo "run-with-standin: the stand-in did not start listening" >&2
  exit 1
fi
PORT="$(cat "$PORT_FILE")"
for _ in $(seq 1 50); do
  grep -q '^REPORT ' "$RUN/banner" 2>/dev/null && break
  sleep 0.1
done
read -r _ _ REPORT_ID REPORT_TEAM < <(grep '^REPORT ' "$RUN/banner" || echo "REPORT - 0 0")
export KORVEL_REPORT_USER="$REPORT_USER" KORVEL_REPORT_PASSWORD="$REPORT_PASSWORD"
export KORVEL_REPORT_USER_ID="$REPORT_ID" KORVEL_REPORT_TEAM="$REPORT_TEAM"

export KORVEL_SERVICE_BASE_URL="https://127.0.0.1:$PORT"
export KORVEL_CA_FILE="$DATA/tls/ca.pem"
echo "run-with-standin: stand-in at $KORVEL_SERVICE_BASE_URL (CA $KORVEL_CA_FILE)" >&2
echo "run-with-standin: sign in as demo@korvel.localhost, company domain 127.0.0.1:$PORT" >&2

# The autostart entry Korvel writes starts it the same way: with the stand-in.
export KORVEL_AUTOSTART_COMMAND="$ROOT/scripts/run-with-standin.sh"

# Korvel runs as a child (not exec) so the stand-in can be stopped after it;
# INT and TERM are passed on to Korvel.
"$KORVEL" "$@" &
KORVEL_PID=$!
trap 'kill -TERM "$KORVEL_PID" 2>/dev/null || true' INT TERM
STATUS=0
while kill -0 "$KORVEL_PID" 2>/dev/null; do
  wait "$KORVEL_PID" && STATUS=0 || STATUS=$?
done
exit "$STATUS"
