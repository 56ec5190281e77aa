# shellcheck shell=bash
# Sourced by the benches whose program keeps a login: a keyring of their own on the session bus.

# Starts gnome-keyring-daemon's Secret Service unlocked and waits until it owns its name on the
# session bus; sets $keyring to its process id. Whoever started it stops it with `kill "$keyring"`.
#   start_keyring
start_keyring() {
  printf 'orvelle-bench' | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1 || true
  keyring=
  for _ in $(seq 1 100); do
    keyring=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null \
      | awk '/uint32/ {print $2}' || true)
    [ -n "$keyring" ] && return 0
    sleep 0.1
  done
  echo "the keyring did not start" >&2
  return 1
}
