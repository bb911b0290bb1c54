#!/usr/bin/env bash
# The Debian package: scripts/package builds it and its contents are checked (contents); then
# it is installed on this machine with apt, run from a scratch folder, and removed, and OpenNI's
# registry must be as it was before (install; needs root and apt, skipped otherwise).
#   package_test.sh contents|install PACKAGE_SCRIPT BUILD_DIR OUT_DIR
set -uo pipefail
what="$1" script="$2" build="$3" out="$4"
passed=0 failed=0
check() {  # check NAME COMMAND...
  if "${@:2}"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; }
version=$("$build/bin/snowscene" --version | sed 's/^snowscene //')
deb="$out/snowscene_${version}_amd64.deb"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

case "$what" in
contents)
  rm -rf "$out"
  check "scripts/package builds it" "$script" --build-dir "$build" --output-dir "$out"
  check "named by the program's version ($version)" test -f "$deb"
  [ -f "$deb" ] || { finish; exit; }
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$tmp/files"
  has_file() { grep -qxF -- "$1" "$tmp/files" || { echo "  not in the package: $1"; return 1; }; }
  for f in /usr/bin/snowscene /usr/lib/snowscene/libSnowsceneOpenNI.so /usr/share/snowscene/SamplesConfig.xml \
           /usr/share/snowscene/install-service /usr/share/snowscene/snowscene.service.in \
           /usr/lib/systemd/system/snowscene.service; do
    check "holds $f" has_file "$f"
  done
  root=$(cd "$(dirname "$script")/.." && pwd)
  for media in bgs flakes sfx; do
    expected=$(find "$root/data/$media" -type f | wc -l)
    found=$(grep -c "^/usr/share/snowscene/$media/." "$tmp/files")
    check "all $expected files of data/$media" test "$found" -eq "$expected"
  done
  check "not enabled: no unit linked into a target" bash -c "! grep -q '\.wants/' '$tmp/files'"
  dpkg-deb -f "$deb" Version Architecture Depends > "$tmp/control"
  check "version $version" grep -qx "Version: $version" "$tmp/control"
  check "amd64" grep -qx "Architecture: amd64" "$tmp/control"
  for dep in libopenni0 libc6 libglut3.12 libsystemd0 openni-utils; do
    check "depends on $dep" grep -q "^Depends:.*\b$dep\b" "$tmp/control"
  done
  dpkg-deb -e "$deb" "$tmp/control-files"
  check "registers the module on install" grep -q 'niReg -r /usr/lib/snowscene/libSnowsceneOpenNI.so' "$tmp/control-files/postinst"
  check "unregisters it on removal" grep -q 'niReg -u /usr/lib/snowscene/libSnowsceneOpenNI.so' "$tmp/control-files/prerm"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/snowscene.service > "$tmp/unit"
  for line in "Type=notify" "WatchdogSec=20" 'ExecStart="/usr/bin/snowscene"'; do
    check "unit has: $line" grep -qxF -- "$line" "$tmp/unit"
  done
  ;;
install)
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then echo "needs root and apt"; exit 77; fi
  if dpkg-query -W -f='${Status}' snowscene 2>/dev/null | grep -q 'ok installed'; then
    echo "snowscene is installed already; not touching it"; exit 77
  fi
  [ -f "$deb" ] || { echo "no package at $deb"; exit 1; }
  registry=/var/lib/ni/modules.xml
  cp "$registry" "$tmp/registry-before"
  # Removed again whatever happens below.
  trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq snowscene >/dev/null 2>&1; rm -rf "$tmp"' EXIT
  check "apt installs it" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb"
  check "the module is registered" grep -qF 'path="/usr/lib/snowscene/libSnowsceneOpenNI.so"' "$registry"
  check "snowscene --version" test "$(cd /tmp && snowscene --version)" = "snowscene $version"

  # A short scene from a folder with no data/, on a display of its own: it shows its frame
  # rate as its title (media found, camera opened) until Escape ends it with status 0.
  mkdir -p "$tmp/run"
  cat > "$tmp/scene.sh" <<'SCENE'
cd "$1"
ALSOFT_DRIVERS=null snowscene --windowed --mute > "$1/console.log" 2>&1 &
scene=$!
window=
for _ in $(seq 600); do
  window=$(xdotool search --name '^[0-9]+\.[0-9]+$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  kill -0 "$scene" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window with a frame rate"; cat "$1/console.log"; kill "$scene" 2>/dev/null; exit 1; }
sleep 3
xdotool windowfocus "$window" key Escape
wait "$scene"
SCENE
  check "a short scene from $tmp/run ends with status 0" \
    xvfb-run -a -s '-screen 0 1024x768x24 -noreset' bash "$tmp/scene.sh" "$tmp/run"
  check "it read the installed data" bash -c "! grep -qi 'fail\|error' '$tmp/run/console.log'"
  [ -s "$tmp/run/console.log" ] && sed 's/^/  console: /' "$tmp/run/console.log"

  check "/usr/share/snowscene/install-service writes the package's unit" bash -c \
    "/usr/share/snowscene/install-service --print --user root | grep -qxF 'ExecStart=\"/usr/bin/snowscene\"'"
  check "apt removes it" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq snowscene
  check "OpenNI's registry is as before" cmp "$tmp/registry-before" "$registry"
  check "the program is gone" test ! -e /usr/bin/snowscene
  ;;
esac
finish
