#!/usr/bin/env bash
# Makes the Debian package from the build folder $1 (working in $2), checks it with lintian,
# installs it into this machine with dpkg, checks that the installed programs run and find
# their modules and files, and removes it again.
set -euo pipefail
build=$1
work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" != 0 ]; then
  echo "SKIP: installing the package needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' hovra 2>/dev/null | grep -q 'install ok installed'; then
  # Not ours to replace and remove.
  echo "SKIP: a hovra package is installed on this machine already"
  exit 77
fi
for tool in cpack lintian dpkg-shlibdeps dpkg-architecture help2man desktop-file-validate systemd-analyze; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/packages.txt installs it)"
done

rm -rf "$work"
mkdir -p "$work"
echo "== cpack"
(cd "$build" && cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake") > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/hovra_*.deb)
version=$(dpkg-deb -f "$deb" Version)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
modules=/usr/lib/$multiarch/hovra
echo "package: $deb ($(stat -c %s "$deb") bytes, version $version)"

echo "== contents"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/contents"
for f in /usr/bin/hovra /usr/bin/hovractl "$modules/hovra_sound.so" "$modules/hovra_rtsp.so" \
         /usr/share/hovra/Sounds/alarm.wav /usr/share/applications/hovra.desktop \
         /usr/share/icons/hicolor/scalable/apps/hovra.svg /usr/share/man/man1/hovra.1.gz \
         /usr/share/man/man1/hovractl.1.gz /usr/share/doc/hovra/copyright /usr/share/doc/hovra/changelog.gz \
         /usr/share/doc/hovra/wall-panel.md /usr/share/doc/hovra/examples/hovra.service \
         /usr/share/doc/hovra/examples/kiosk.env /usr/share/doc/hovra/examples/openbox-autostart \
         /usr/share/doc/hovra/examples/hovra-cage.service; do
  grep -qxF "$f" "$work/contents" || fail "the package lacks $f"
done
# The developer's stand-in device stays out of the package.
! grep -q devicesim "$work/contents" || fail "hovra-devicesim is in the package"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks what dpkg-shlibdeps finds"

echo "== lintian"
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" = 0 ] || fail "lintian reports errors (exit $status)"
! grep -q "^W: hovra: \(no-manual-page\|zero-byte-file\|binary-without-manpage\)" "$work/lintian.log" \
  || fail "lintian: a manual page or document is missing or empty"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/hovra.desktop" || fail "desktop entry"

remove() {
  flock /tmp/hovra-apt.lock dpkg --purge hovra > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; return 1; }
}
echo "== dpkg -i"
trap 'remove || true' EXIT
flock /tmp/hovra-apt.lock dpkg -i "$deb" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg -i"; }

echo "== installed programs"
[ "$(/usr/bin/hovra --version)" = "hovra $version" ] || fail "hovra --version: $(/usr/bin/hovra --version)"
[ "$(/usr/bin/hovractl -v)" = "hovractl $version" ] || fail "hovractl -v"
# The installed program takes its modules and sounds from the package's folders, never from the
# build tree (which is on this machine too).
/usr/bin/hovra --print-paths > "$work/paths" || { cat "$work/paths"; fail "hovra --print-paths: a module does not load"; }
cat "$work/paths"
grep -qxF "sound module: $modules/hovra_sound.so" "$work/paths" || fail "sound module not from $modules"
grep -qxF "rtsp module: $modules/hovra_rtsp.so" "$work/paths" || fail "rtsp module not from $modules"
grep -qxF "sounds: /usr/share/hovra/Sounds/" "$work/paths" || fail "sounds not from /usr/share/hovra"
# The manual page is the program's own --help.
zcat /usr/share/man/man1/hovra.1.gz | grep -q 'print\\-paths' || fail "hovra(1) lacks the options of --help"
# The installed program starts and draws a demonstration (off screen).
HOVRA_STARTUP_PROBE=1 QT_QPA_PLATFORM=offscreen timeout 120 /usr/bin/hovra --data-dir "$work/data" --demo 1 \
  > "$work/start.log" 2>&1 || { cat "$work/start.log"; fail "the installed hovra does not start"; }
grep -qx painted "$work/start.log" || fail "the installed hovra drew nothing"
# The example units, as installed (their program exists now). systemd only warns about a
# directive it cannot read, so any word from it is a failure.
mkdir -p -m 700 "$work/runtime"
verify() {
  local out
  out=$("$@" 2>&1) || { echo "$out"; return 1; }
  [ -z "$out" ] || { echo "$out"; return 1; }
}
verify env XDG_RUNTIME_DIR="$work/runtime" systemd-analyze verify --man=no --user \
  /usr/share/doc/hovra/examples/hovra.service || fail "the example user unit does not verify"
verify systemd-analyze verify --man=no /usr/share/doc/hovra/examples/hovra-cage.service \
  || fail "the example cage unit does not verify"

echo "== dpkg -r"
trap - EXIT
flock /tmp/hovra-apt.lock dpkg -r hovra > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r"; }
for f in /usr/bin/hovra /usr/bin/hovractl "$modules" /usr/share/hovra /usr/share/doc/hovra; do
  [ ! -e "$f" ] || fail "$f is left after dpkg -r"
done
remove
echo "package test passed"
