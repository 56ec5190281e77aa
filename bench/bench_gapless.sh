#!/usr/bin/env bash
# Runs bench_gapless against a private PulseAudio server with a null sink, in a throw-away
# runtime folder.
#   bench/bench_gapless.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(realpath "${1:?build folder}")
rounds=${2:-3}
source "$(dirname "${BASH_SOURCE[0]}")/audio_sandbox.sh"
audio_sandbox gapless
"$build/bench/bench_gapless" "$rounds"
