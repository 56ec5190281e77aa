#!/usr/bin/env bash
# Runs bench_play_through against a private PulseAudio server with a null sink, in a throw-away
# runtime folder.
#   bench/bench_play_through.sh BUILD_DIR [SONGS [QUEUE]]
set -euo pipefail
build=$(realpath "${1:?build folder}")
rounds=${2:-8}
queue=${3:-$rounds}
source "$(dirname "${BASH_SOURCE[0]}")/audio_sandbox.sh"
audio_sandbox play_through
"$build/bench/bench_play_through" "$rounds" "$queue"
