#!/usr/bin/env bash
# Installs the build into a throw-away prefix and checks what a user gets: the installed orvelle
# starts, loads its interface from the installed application library (not the build tree's) and
# stays up; the desktop entry and the AppStream metainfo pass their validators (strictly) and name
# files that were installed; the icons are there at every size; the D-Bus service file starts the
# installed program, which then owns its application id and names its desktop entry over MPRIS.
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
CODECS="$ROOT/$LIBDIR/liborvelle_codecs.so"
DESKTOP="$ROOT/$DATADIR/applications/$APP_ID.desktop"
METAINFO="$ROOT/$DATADIR/metainfo/$APP_ID.metainfo.xml"
for f in "$PROGRAM" "$LIBRARY" "$CODECS" "$DESKTOP" "$METAINFO"; do
  [ -f "$f" ] || fail "not installed: ${f#"$ROOT"/}"
done

# The desktop files.
# Debian 12's validator (0.26) predates version 1.5 of the desktop entry format: it rejects that
# version and its SingleMainWindow key, and nothing else is let through.
validation="$(desktop-file-validate "$DESKTOP" 2>&1)" || {
  rest="$(grep -v -e 'value "1.5" for key "Version" in group "Desktop Entry" is not a known version' \
    -e 'file contains key "SingleMainWindow" in group "Desktop Entry", but keys extending the format should start with "X-"' \
    <<<"$validation" || true)"
  [ -z "$rest" ] || { echo "$validation" >&2; fail "desktop-file-validate rejects ${DESKTOP#"$ROOT"/}"; }
}
for key in StartupNotify=true SingleMainWindow=true DBusActivatable=true; do
  grep -qx "$key" "$DESKTOP" || fail "the desktop entry lacks $key"
done
appstreamcli validate --strict --no-net "$METAINFO" || fail "appstreamcli --strict rejects ${METAINFO#"$ROOT"/}"
icon="$(sed -n 's/^Icon=//p' "$DESKTOP")"
[ -f "$ROOT/$DATADIR/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon $icon is not installed"
for size in 48 64 128 256 512; do
  png="$ROOT/$DATADIR/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$png" ] || fail "the ${size} px icon is not installed"
  # The PNG header's width and height, big-endian at bytes 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size} px icon is ${w}x${h}"
done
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
# FFmpeg and TagLib wait in the codecs module until a sound is decoded or a file read.
if grep -E '/lib(avcodec|avformat|swresample|tag)\.so' <<<"$mapped" >&2; then
  fail "orvelle loaded FFmpeg or TagLib (above) while nothing played"
fi
# The module itself loads with what it needs from the system alone.
python3 -c 'import ctypes, sys; ctypes.CDLL(sys.argv[1]).orvelle_codecs' "$CODECS" \
  || fail "${CODECS#"$ROOT"/} does not load"
if grep -E 'start-up failed|qrc:/Orvelle/.*: ' "$LOG" >&2; then
  fail "orvelle reported errors (above)"
fi

kill "$PID"
wait "$PID" 2>/dev/null || true
PID=""

# D-Bus activation, on a bus of its own that knows only the installed service file. The desktop
# starts the program this way when the entry is DBusActivatable.
SERVICE="$ROOT/$DATADIR/dbus-1/services/$APP_ID.service"
[ -f "$SERVICE" ] || fail "not installed: ${SERVICE#"$ROOT"/}"
grep -qx "Name=$APP_ID" "$SERVICE" || fail "the D-Bus service file does not name $APP_ID"
grep -qx "Exec=$PROGRAM" "$SERVICE" || fail "the D-Bus service file does not start $PROGRAM"
cat >"$PREFIX/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$PREFIX</listen>
  <servicedir>$ROOT/$DATADIR/dbus-1/services</servicedir>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
BUS_PID=""
stop_bus() { [ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null; wait "$BUS_PID" 2>/dev/null || true; }
trap 'stop_bus; cleanup' EXIT
exec {busfd}< <(dbus-daemon --config-file="$PREFIX/bus.conf" --nofork --print-address=1 --print-pid=1)
read -r -t 10 -u "$busfd" BUS_ADDRESS || fail "no private bus"
read -r -t 10 -u "$busfd" BUS_PID || fail "no private bus"
export DBUS_SESSION_BUS_ADDRESS="$BUS_ADDRESS"
bus() { dbus-send --session --print-reply=literal --reply-timeout=30000 "$@"; }
bus --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.StartServiceByName \
  string:"$APP_ID" uint32:0 >/dev/null || fail "the bus could not start $APP_ID"
PID="$(bus --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
  string:"$APP_ID" | awk '{print $2}')"
[ "$(readlink "/proc/$PID/exe")" = "$PROGRAM" ] || fail "$APP_ID is owned by $(readlink "/proc/$PID/exe"), not $PROGRAM"
# The launcher's call once the program is there; it answers it.
gdbus call --session --dest "$APP_ID" --object-path "/${APP_ID//.//}" \
  --method org.freedesktop.Application.Activate '{}' >/dev/null \
  || fail "the activated program does not answer Activate"
# The media controls name the desktop entry the program was installed with.
deadline=$((SECONDS + 30))
until entry="$(bus --dest=org.mpris.MediaPlayer2.orvelle /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get \
  string:org.mpris.MediaPlayer2 string:DesktopEntry 2>/dev/null)"; do
  [ $SECONDS -lt $deadline ] || fail "the activated program published no media controls within 30 s"
  sleep 0.2
done
[ "$(echo $entry | awk '{print $NF}')" = "$(basename "$DESKTOP" .desktop)" ] \
  || fail "MPRIS DesktopEntry is '$entry', the installed entry $(basename "$DESKTOP")"
kill "$PID"
wait "$PID" 2>/dev/null || true
PID=""
echo "install test: installed orvelle ran from $LIBRARY; desktop entry and metainfo valid; D-Bus activation starts it"
