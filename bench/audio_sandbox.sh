# shellcheck shell=bash
# Sourced by the benches that play sound.

# Starts a PulseAudio server of our own with a null sink named SINK as its default sink, its
# socket in $XDG_RUNTIME_DIR, its configuration and log in $sandbox; sets PULSE_SERVER to it.
# Whoever started it stops it with `pulseaudio --kill`.
#   start_null_sink SINK
start_null_sink() {
  local sink=${1:?sink name}
  mkdir -p "$XDG_RUNTIME_DIR/pulse"
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  cat >"$sandbox/pulse.pa" <<PA
load-module module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse/native auth-anonymous=1
load-module module-null-sink sink_name=$sink
set-default-sink $sink
PA
  pulseaudio -n -F "$sandbox/pulse.pa" --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes \
    --log-target=file:"$sandbox/pulse.log" --system=false --disallow-exit=no >/dev/null 2>&1 || true
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the sound server did not start; its log: $sandbox/pulse.log" >&2
  return 1
}

# A throw-away folder as $sandbox with the runtime folder and HOME in it, and in it the sound
# server with the null sink orvelle_null; all of it goes when the calling shell exits.
#   audio_sandbox NAME
audio_sandbox() {
  sandbox=$(mktemp -d "/tmp/orvelle-${1:?sandbox name}.XXXXXX")
  export XDG_RUNTIME_DIR="$sandbox/runtime" HOME="$sandbox/home"
  mkdir -m 700 "$XDG_RUNTIME_DIR" && mkdir "$HOME"
  trap 'pulseaudio --kill >/dev/null 2>&1 || true; rm -rf "$sandbox"' EXIT
  start_null_sink orvelle_null
}
