#!/usr/bin/env bash
# Runs one of the benches that log in to the reference server (bench_library_fetch,
# bench_library_memory, bench_library_screen, bench_offline_library, bench_playlist_screen) in a
# session bus of its own with an unlocked keyring, where start-up keeps the login token, and a
# throw-away home; the arguments after the bench's name are the bench's own.
#   bench/bench_library.sh BUILD_DIR BENCH [ARGUMENTS...]
set -euo pipefail
build=$(realpath "${1:?build folder}")
bench=${2:?bench name}
shift 2
case "$bench" in
  bench_library_fetch | bench_library_memory | bench_library_screen | bench_offline_library | bench_playlist_screen) ;;
  *) echo "not a bench that logs in: $bench" >&2; exit 2 ;;
esac
if [ -z "${ORVELLE_BENCH_SESSION:-}" ]; then
  sandbox=$(mktemp -d /tmp/orvelle-library.XXXXXX)
  trap 'rm -rf "$sandbox"' EXIT
  status=0
  ORVELLE_BENCH_SESSION="$sandbox" dbus-run-session -- "$0" "$build" "$bench" "$@" || status=$?
  exit $status
fi

sandbox=$ORVELLE_BENCH_SESSION
export HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/runtime"
export XDG_CONFIG_HOME="$HOME/config" XDG_DATA_HOME="$HOME/data" XDG_CACHE_HOME="$HOME/cache"
mkdir -p "$HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"

source "$(dirname "${BASH_SOURCE[0]}")/keyring.sh"
trap '[ -n "${keyring:-}" ] && kill "$keyring" 2>/dev/null || true' EXIT
start_keyring
"$build/bench/$bench" "$@"
