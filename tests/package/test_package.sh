#!/usr/bin/env bash
# Builds the Debian package (scripts/package, which also runs lintian), unpacks it into a
# throw-away folder and checks what a Debian user gets: the private application library in its
# folder and found through the executable's RPATH, files stripped with their debug information in
# the -dbgsym package, the man page, a command line that answers --version and --help and refuses
# anything else, and the unpacked program starting offscreen on the unpacked library, with every
# Qt plugin and QML module it loads coming from a package it depends on.
#   test_package.sh SOURCE_DIR BUILD_DIR VERSION
# Runs inside scripts/test's session (offscreen, D-Bus, keyring, PulseAudio, a temporary HOME).
set -euo pipefail
SOURCE_DIR="$(realpath "$1")"
BUILD_DIR="$(realpath "$2")"
VERSION="$3"
OUT="$BUILD_DIR/package"
TRIPLET="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
ARCH="$(dpkg-architecture -qDEB_HOST_ARCH)"

ROOT="$(mktemp -d "${TMPDIR:-/tmp}/orvelle-package.XXXXXX")"
PID=""
cleanup() {
  if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
    kill "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
  fi
  rm -rf "$ROOT"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

# The test session has its own HOME; a cache beside the package keeps rebuilds quick.
export CCACHE_DIR="${CCACHE_DIR:-$OUT/.ccache}"
"$SOURCE_DIR/scripts/package" --out "$OUT" >/dev/null || fail "scripts/package failed"
DEB="$OUT/orvelle_${VERSION}_${ARCH}.deb"
DBGSYM="$OUT/orvelle-dbgsym_${VERSION}_${ARCH}.deb"
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "the package's version is not $VERSION"

dpkg-deb -x "$DEB" "$ROOT/pkg"
dpkg-deb -x "$DBGSYM" "$ROOT/dbg"
PROGRAM="$ROOT/pkg/usr/bin/orvelle"
LIBRARY="$ROOT/pkg/usr/lib/$TRIPLET/orvelle/liborvelle_app.so"
CODECS="$ROOT/pkg/usr/lib/$TRIPLET/orvelle/liborvelle_codecs.so"
for f in "$PROGRAM" "$LIBRARY" "$CODECS" "$ROOT/pkg/usr/share/man/man1/orvelle.1.gz" \
  "$ROOT/pkg/usr/share/applications/net.quillmark.orvelle.desktop" \
  "$ROOT/pkg/usr/share/metainfo/net.quillmark.orvelle.metainfo.xml" \
  "$ROOT/pkg/usr/share/doc/orvelle/copyright"; do
  [ -f "$f" ] || fail "not in the package: ${f#"$ROOT/pkg"}"
done
# Nothing of ours in the public library folder.
public="$(find "$ROOT/pkg/usr/lib/$TRIPLET" -maxdepth 1 -type f)"
[ -z "$public" ] || fail "files in the public library folder: $public"
runpath="$(readelf -d "$PROGRAM" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
[ "$runpath" = "\$ORIGIN/../lib/$TRIPLET/orvelle" ] || fail "the executable's RUNPATH is '$runpath'"
for f in "$PROGRAM" "$LIBRARY"; do
  if readelf -S "$f" | grep -qE '\.(symtab|debug_info)\b'; then
    fail "${f#"$ROOT/pkg"} is not stripped"
  fi
  id="$(readelf -n "$f" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')"
  [ -f "$ROOT/dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] \
    || fail "the -dbgsym package has no debug information for ${f#"$ROOT/pkg"}"
done
zcat "$ROOT/pkg/usr/share/man/man1/orvelle.1.gz" | grep -qF -- '\-\-version' || fail "the man page does not name --version"

# The command line, answered without the windowing system.
unset LD_LIBRARY_PATH QML_IMPORT_PATH QML2_IMPORT_PATH QT_PLUGIN_PATH
out="$(env -u QT_QPA_PLATFORM "$PROGRAM" --version)" || fail "--version failed"
[ "$out" = "Orvelle $VERSION" ] || fail "--version printed '$out'"
out="$(env -u QT_QPA_PLATFORM LANGUAGE= LC_ALL= LANG=C.UTF-8 "$PROGRAM" --help)" || fail "--help failed"
grep -q -- '--version' <<<"$out" && grep -q -- '--help' <<<"$out" || fail "--help printed: $out"
out="$(env -u QT_QPA_PLATFORM LANGUAGE= LC_ALL= LANG=de_DE.UTF-8 "$PROGRAM" --help)" || fail "--help in German failed"
grep -q 'Diese Hilfe anzeigen und beenden' <<<"$out" || fail "--help under LANG=de_DE printed: $out"
for args in "--no-such-option" "some-file.mp3"; do
  status=0
  env -u QT_QPA_PLATFORM "$PROGRAM" $args >"$ROOT/out" 2>"$ROOT/err" || status=$?
  [ "$status" -ne 0 ] || fail "'orvelle $args' did not fail"
  [ -s "$ROOT/err" ] && [ ! -s "$ROOT/out" ] || fail "'orvelle $args' did not say why on standard error"
done

# The unpacked program, started from elsewhere.
LOG="$ROOT/orvelle.log"
(cd "$ROOT" && exec "$PROGRAM") >"$LOG" 2>&1 &
PID=$!
maps() { cat "/proc/$PID/maps" 2>/dev/null || true; }
deadline=$((SECONDS + 60))
until grep -q 'libqtquickcontrols2plugin\.so' <<<"$(maps)"; do
  kill -0 "$PID" 2>/dev/null || { cat "$LOG" >&2; fail "orvelle ended before its interface loaded"; }
  [ $SECONDS -lt $deadline ] || { cat "$LOG" >&2; fail "orvelle did not load its interface within 60 s"; }
  sleep 0.2
done
sleep 3
kill -0 "$PID" 2>/dev/null || { cat "$LOG" >&2; fail "orvelle ended within 3 s of loading its interface"; }
mapped="$(maps)"
kill "$PID"
wait "$PID" 2>/dev/null || true
PID=""
grep -qF "$LIBRARY" <<<"$mapped" || {
  grep -F liborvelle_app <<<"$mapped" >&2
  fail "orvelle did not load $LIBRARY"
}
if grep -F -e "$BUILD_DIR/" -e "$SOURCE_DIR/" <<<"$mapped" | grep -vF "$ROOT/" >&2; then
  fail "orvelle loaded files from the build or source tree (above)"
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

# Every Qt plugin and QML module it loaded belongs to a package the package depends on, directly
# or through those packages' own dependencies.
closure=" "
queue="$(dpkg-deb -f "$DEB" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//; s/ //g' | sed '/^$/d')"
while [ -n "$queue" ]; do
  next=""
  for p in $queue; do
    case "$closure" in *" $p "*) continue ;; esac
    closure+="$p "
    deps="$(dpkg-query -W -f='${Depends},${Pre-Depends}' "$p" 2>/dev/null || true)"
    next+=" $(tr ',|' '\n\n' <<<"$deps" | sed 's/(.*)//; s/:any//; s/ //g' | sed '/^$/d' | tr '\n' ' ')"
  done
  queue="$next"
  [ -n "${queue// /}" ] || queue=""
done
loaded="$(grep -oE "/usr/lib/$TRIPLET/qt6/(plugins|qml)/[^ ]+" <<<"$mapped" | sort -u)"
[ -n "$loaded" ] || fail "no Qt plugin or QML module seen in the running program"
for f in $loaded; do
  owner="$(dpkg -S "$f" 2>/dev/null | cut -d: -f1 | head -1)"
  [ -n "$owner" ] || fail "$f belongs to no package"
  case "$closure" in *" $owner "*) ;; *) fail "orvelle loads $f from $owner, which the package does not depend on" ;; esac
done

echo "package test: $(basename "$DEB") builds, passes lintian and runs from $LIBRARY ($(wc -w <<<"$loaded") Qt plugins and modules, all from its dependencies)"
