#!/usr/bin/env bash
# Runs bench_startup in a private desktop session: Xvfb (software OpenGL), its own session bus, an
# unlocked keyring, a PulseAudio null sink and a throw-away home; ROUNDS alternating rounds of the
# minimal program (on its default renderer and on the software scene graph), the program with a
# fresh profile and with a stored login; with MEMORY_SECONDS,
# each run's resident memory and PSS that many seconds after exec too.
#   bench/bench_startup.sh BUILD_DIR [ROUNDS [MEMORY_SECONDS]]
set -euo pipefail
build=$(realpath "${1:?build folder}")
rounds=${2:-5}
memory=${3:-0}
if [ -z "${ORVELLE_BENCH_SESSION:-}" ]; then
  sandbox=$(mktemp -d /tmp/orvelle-startup.XXXXXX)
  display=:$((80 + $$ % 9))
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true; rm -rf "$sandbox"' EXIT
  sleep 1
  status=0
  ORVELLE_BENCH_SESSION="$sandbox" DISPLAY="$display" dbus-run-session -- "$0" "$build" "$rounds" "$memory" || status=$?
  exit $status
fi

sandbox=$ORVELLE_BENCH_SESSION
export HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/runtime"
export XDG_CONFIG_HOME="$HOME/config" XDG_DATA_HOME="$HOME/data" XDG_CACHE_HOME="$HOME/cache"
mkdir -p "$HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb QT_QUICK_CONTROLS_STYLE=Material

cleanup() {
  pulseaudio --kill >/dev/null 2>&1 || true
  [ -n "${keyring:-}" ] && kill "$keyring" 2>/dev/null || true
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/keyring.sh"
start_keyring
source "$(dirname "${BASH_SOURCE[0]}")/audio_sandbox.sh"
start_null_sink bench_null

"$build/bench/bench_startup" "$build/host/orvelle" "$rounds" "$memory"
