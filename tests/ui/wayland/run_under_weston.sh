#!/usr/bin/env bash
# Runs a test program as a Wayland client of a headless weston of its own.
#   run_under_weston.sh PROGRAM [ARGS...]
set -euo pipefail
RUNTIME="${XDG_RUNTIME_DIR:?XDG_RUNTIME_DIR is needed for the Wayland socket}"
SOCKET="orvelle-weston-$$"
LOG="$(mktemp "${TMPDIR:-/tmp}/orvelle-weston.XXXXXX")"
weston --backend=headless-backend.so --socket="$SOCKET" --idle-time=0 >"$LOG" 2>&1 &
WESTON=$!
cleanup() {
  kill "$WESTON" 2>/dev/null || true
  wait "$WESTON" 2>/dev/null || true
  rm -f "$LOG"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  [ -S "$RUNTIME/$SOCKET" ] && break
  kill -0 "$WESTON" 2>/dev/null || { cat "$LOG" >&2; echo "weston ended before it listened" >&2; exit 1; }
  sleep 0.1
done
[ -S "$RUNTIME/$SOCKET" ] || { cat "$LOG" >&2; echo "weston did not listen within 10 s" >&2; exit 1; }

export WAYLAND_DISPLAY="$SOCKET" QT_QPA_PLATFORM=wayland
unset DISPLAY
# Qt 6.4's Wayland text-input context reads the seat's keyboard, and weston's headless back end
# has no seat: every Qt Quick text item then crashes the client. A client-side input context
# (Qt's own compose one) keeps Qt from making the Wayland one. Disabling the text-input globals
# (QT_WAYLAND_DISABLED_INTERFACES) does not avoid it.
export QT_IM_MODULE=compose
status=0
"$@" || status=$?
exit $status
