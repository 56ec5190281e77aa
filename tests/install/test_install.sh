#!/usr/bin/env bash
# Installs the build into a throw-away prefix and checks what a user gets: the installed orvelle
# starts, loads its interface from the installed application library (not the build tree's) and
# stays up; the desktop entry and the AppStream metainfo pass their validators and name files
# that were installed.
#   test_install.sh BUILD_DIR BINDIR LIBDIR DATADIR APP_ID
# Runs inside scripts/test's session (offscreen, D-Bus, keyring, PulseAudio, a temporary HOME).
set -euo pipefail
BUILD_DIR="$(realpath "$1")"
BINDIR="$2" LIBDIR="$3" DATADIR="$4" APP_ID="$5"

PREFIX="$(mktemp -d "${TMPDIR:-/tmp}/orvelle-install.XXXXXX")"
PID=""
cleanup() {
  if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
    kill "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
  fi
  rm -rf "$PREFIX"
}
trap cleanup EXIT
fail() { echo "install test: $*" >&2; exit 1; }

"${CMAKE_COMMAND:-cmake}" --install "$BUILD_DIR" --prefix "$PREFIX/usr" >"$PREFIX/install.log" \
  || { cat "$PREFIX/install.log" >&2; fail "cmake --install failed"; }
ROOT="$PREFIX/usr"
PROGRAM="$ROOT/$BINDIR/orvelle"
LIBRARY="$ROOT/$LIBDIR/liborvelle_app.so"
DESKTOP="$ROOT/$DATADIR/applications/$APP_ID.desktop"
METAINFO="$ROOT/$DATADIR/metainfo/$APP_ID.metainfo.xml"
for f in "$PROGRAM" "$LIBRARY" "$DESKTOP" "$METAINFO"; do
  [ -f "$f" ] || fail "not installed: ${f#"$ROOT"/}"
done

# The desktop files.
desktop-file-validate "$DESKTOP" || fail "desktop-file-validate rejects ${DESKTOP#"$ROOT"/}"
appstreamcli validate --no-net "$METAINFO" || fail "appstreamcli rejects ${METAINFO#"$ROOT"/}"
icon="$(sed -n 's/^Icon=//p' "$DESKTOP")"
[ -f "$ROOT/$DATADIR/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon $icon is not installed"
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$DESKTOP")"
[ -x "$ROOT/$BINDIR/$exec_name" ] || fail "the desktop entry's program $exec_name is not installed"
grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$METAINFO" \
  || fail "the metainfo does not launch $APP_ID.desktop"

# The installed program, started from elsewhere, with no library path that could lead it back.
unset LD_LIBRARY_PATH QML_IMPORT_PATH QML2_IMPORT_PATH QT_PLUGIN_PATH
LOG="$PREFIX/orvelle.log"
(cd "$PREFIX" && exec "$PROGRAM") >"$LOG" 2>&1 &
PID=$!
# Here-strings, not pipes: grep -q leaving early would fail the pipe under pipefail.
maps() { cat "/proc/$PID/maps" 2>/dev/null || true; }

# The interface is up once Main.qml's imports have loaded Qt Quick Controls' plugin, which only
# the QML engine does, after the start-up has built the application.
deadline=$((SECONDS + 60))
until grep -q 'libqtquickcontrols2plugin\.so' <<<"$(maps)"; do
  kill -0 "$PID" 2>/dev/null || { cat "$LOG" >&2; fail "orvelle ended before its interface loaded"; }
  [ $SECONDS -lt $deadline ] || { cat "$LOG" >&2; fail "orvelle did not load its interface within 60 s"; }
  sleep 0.2
done
sleep 3
kill -0 "$PID" 2>/dev/null || { cat "$LOG" >&2; fail "orvelle ended within 3 s of loading its interface"; }

mapped="$(maps)"
grep -qF "$LIBRARY" <<<"$mapped" || {
  grep -F liborvelle_app <<<"$mapped" >&2
  fail "orvelle did not load $LIBRARY"
}
if grep -F "$BUILD_DIR/" <<<"$mapped" >&2; then
  fail "orvelle loaded files from the build tree (above)"
fi
if grep -E 'start-up failed|qrc:/Orvelle/.*: ' "$LOG" >&2; then
  fail "orvelle reported errors (above)"
fi

kill "$PID"
wait "$PID" 2>/dev/null || true
PID=""
echo "install test: installed orvelle ran from $LIBRARY; desktop entry and metainfo valid"
