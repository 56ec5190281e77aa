#!/usr/bin/env bash
# Runs bench_play_through against a private PulseAudio server with a null sink, in its own session bus
# and a throw-away runtime folder.
#   bench/bench_play_through.sh BUILD_DIR [SONGS [QUEUE]]
set -euo pipefail
build=$(realpath "${1:?build folder}")
rounds=${2:-8}
queue=${3:-$rounds}
sandbox=$(mktemp -d /tmp/orvelle-play_through.XXXXXX)
export XDG_RUNTIME_DIR="$sandbox/runtime" HOME="$sandbox/home"
mkdir -p -m 700 "$XDG_RUNTIME_DIR/pulse" && mkdir -p "$HOME"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
trap 'pulseaudio --kill >/dev/null 2>&1 || true; rm -rf "$sandbox"' EXIT
cat >"$sandbox/pulse.pa" <<PA
load-module module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse/native auth-anonymous=1
load-module module-null-sink sink_name=orvelle_null
set-default-sink orvelle_null
PA
pulseaudio -n -F "$sandbox/pulse.pa" --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes \
  --log-target=file:"$sandbox/pulse.log" --system=false --disallow-exit=no >/dev/null 2>&1
for i in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
"$build/bench/bench_play_through" "$rounds" "$queue"
