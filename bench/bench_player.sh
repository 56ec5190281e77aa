#!/usr/bin/env bash
# Runs bench_player under a private Xvfb (software OpenGL), alternating the player and the
# minimal program for ROUNDS rounds of SECONDS each; BENCH_PLAYER_FLOOR=1 adds the minimal program
# over a window-sized picture; BENCH_PLAYER_PAGE=playlist rests the mini player on a playlist page.
#   bench/bench_player.sh BUILD_DIR [SECONDS] [ROUNDS]
set -eu
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
build=${1:?build folder}
seconds=${2:-30}
rounds=${3:-3}
display=:$((90 + $$ % 9))
# The program's settings, keyring and files go to a throw-away home.
home=$(mktemp -d)
export HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$home"' EXIT
sleep 1
export DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_QUICK_CONTROLS_STYLE=Material
i=1
while [ "$i" -le "$rounds" ]; do
  # A keyring of its own, unlocked, owning the Secret Service name before the program asks (a
  # logged-in start over a playlist page reads its login from it). When it does not start, that is
  # the line the round prints.
  out=$(dbus-run-session -- bash -c '
    source "$1/keyring.sh"
    start_keyring 2>&1 || exit 1
    status=0
    "$2" player "$3" 2>/dev/null || status=$?
    kill "$keyring" 2>/dev/null || true
    exit $status' _ "$here" "$build/bench/bench_player" "$seconds" 2>/dev/null | tail -1)
  echo "player:  $out"
  side=$(echo "$out" | sed -n 's/.*side=\([0-9]*\).*/\1/p')
  echo "minimal: $("$build/bench/bench_player" minimal "${side:-580}" "$seconds" 2>/dev/null | tail -1)"
  if [ -n "${BENCH_PLAYER_FLOOR:-}" ]; then
    echo "floor:   $("$build/bench/bench_player" floor "${side:-580}" "$seconds" 2>/dev/null | tail -1)"
  fi
  i=$((i + 1))
done
