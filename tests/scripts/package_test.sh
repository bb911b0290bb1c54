#!/usr/bin/env bash
# The Debian package: scripts/package builds it and its contents are checked (contents); then
# it is installed on this machine with apt, run from a scratch folder and as the kiosk session
# its system unit starts, and removed, and OpenNI's registry and the users must be as they were
# before (install; needs root, apt and cage, skipped otherwise).
#   package_test.sh contents|install PACKAGE_SCRIPT BUILD_DIR OUT_DIR [NOTIFY_LISTENER]
set -uo pipefail
what="$1" script="$2" build="$3" out="$4" listener_tool="${5:-}"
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
  for f in /usr/bin/snowscene /usr/lib/snowscene/libSnowsceneOpenNI.so /usr/lib/snowscene/kiosk-session \
           /usr/share/snowscene/SamplesConfig.xml \
           /usr/share/snowscene/install-service /usr/share/snowscene/snowscene.service.in \
           /usr/share/snowscene/snowscene-user.service.in /usr/lib/systemd/system/snowscene.service \
           /usr/lib/systemd/user/snowscene.service /usr/lib/udev/rules.d/60-snowscene-cameras.rules; do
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
  for dep in libopenni0 libc6 libglut3.12 libsystemd0 openni-utils adduser cage xwayland; do
    check "depends on $dep" grep -q "^Depends:.*\b$dep\b" "$tmp/control"
  done
  dpkg-deb -e "$deb" "$tmp/control-files"
  check "registers the module on install" grep -q 'niReg -r /usr/lib/snowscene/libSnowsceneOpenNI.so' "$tmp/control-files/postinst"
  check "unregisters it on removal" grep -q 'niReg -u /usr/lib/snowscene/libSnowsceneOpenNI.so' "$tmp/control-files/prerm"
  check "makes the kiosk user on install" grep -q 'adduser --system' "$tmp/control-files/postinst"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/snowscene.service > "$tmp/unit"
  for line in "Type=notify" "NotifyAccess=main" "WatchdogSec=20" "Restart=always" "User=snowscene" \
              "ExecStart=/usr/lib/snowscene/kiosk-session /usr/bin/cage -d -- /usr/bin/snowscene" \
              "RuntimeDirectory=snowscene" "StateDirectory=snowscene" "WantedBy=graphical.target" \
              "ExecReload=/bin/sh -c 'kill -HUP \$MAINPID'"; do
    check "system unit has: $line" grep -qxF -- "$line" "$tmp/unit"
  done
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/user/snowscene.service > "$tmp/user-unit"
  for line in "Type=notify" "WatchdogSec=20" 'ExecStart="/usr/bin/snowscene"' "WantedBy=graphical-session.target"; do
    check "user unit has: $line" grep -qxF -- "$line" "$tmp/user-unit"
  done
  ;;
install)
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then echo "needs root and apt"; exit 77; fi
  candidates=$(apt-cache policy cage xwayland 2>/dev/null)
  if [ "$(grep -c 'Candidate: [0-9]' <<< "$candidates")" -ne 2 ]; then
    echo "cage and xwayland are not available from apt here"; exit 77
  fi
  for tool in grim convert xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)"; exit 77; }
  done
  # The package changes the whole machine: one such test at a time, from whichever checkout.
  mkdir -p /run/lock
  exec 9>/run/lock/snowscene-package-test
  flock -w 400 9 || { echo "another package test held the machine for over 6 minutes"; exit 1; }
  if dpkg-query -W -f='${Status}' snowscene 2>/dev/null | grep -q 'ok installed'; then
    echo "snowscene is installed already; not touching it"; exit 77
  fi
  if getent passwd snowscene >/dev/null || getent group snowscene-camera >/dev/null; then
    echo "a user snowscene or group snowscene-camera exists already; not touching them"; exit 77
  fi
  [ -f "$deb" ] || { echo "no package at $deb"; exit 1; }
  registry=/var/lib/ni/modules.xml
  cp "$registry" "$tmp/registry-before"
  # Removed again whatever happens below; the kiosk's processes are ended first.
  kiosk_pid= kiosk=
  cleanup() {
    [ -n "$kiosk_pid" ] && kill "$kiosk_pid" 2>/dev/null
    for pid in $(pgrep -u snowscene 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq snowscene >/dev/null 2>&1
    rm -rf "$tmp" "$kiosk"
  }
  trap cleanup EXIT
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

  check "/usr/share/snowscene/install-service writes the desktop's system unit" bash -c \
    "/usr/share/snowscene/install-service --print --as root | grep -qxF 'ExecStart=\"/usr/bin/snowscene\"'"

  # The kiosk: the unit's own command, as the unit's user, with no network, a /tmp of its own
  # and no way to gain privileges, under cage's headless back end; the scene's people in cage's screenshot, and
  # ready and watchdog pings through the compositor at a socket standing in for systemd's.
  unit=/usr/lib/systemd/system/snowscene.service
  kiosk_user=$(sed -n 's/^User=//p' "$unit")
  check "the kiosk runs as a user of its own, not root" bash -c "[ -n '$kiosk_user' ] && [ '$kiosk_user' != root ]"
  check "the package made that user" bash -c "getent passwd '$kiosk_user' >/dev/null"
  uid=$(id -u "$kiosk_user" 2>/dev/null || echo 0)
  check "a system user ($uid) without a login shell" bash -c \
    "[ '$uid' -gt 0 ] && [ '$uid' -lt 1000 ] && getent passwd '$kiosk_user' | grep -q ':/usr/sbin/nologin$'"
  for group in video render input audio snowscene-camera; do
    getent group "$group" >/dev/null || continue
    check "the kiosk user is in $group" bash -c "id -nG '$kiosk_user' | tr ' ' '\n' | grep -qx '$group'"
  done
  read -ra exec_start <<< "$(sed -n 's/^ExecStart=//p' "$unit")"
  read -ra unit_env <<< "$(sed -n 's/^Environment=//p' "$unit" | tr '\n' ' ')"
  check "the unit starts cage through kiosk-session with the program as its client" \
    test "${exec_start[0]} ${exec_start[1]} ${exec_start[-1]}" = \
         "/usr/lib/snowscene/kiosk-session /usr/bin/cage /usr/bin/snowscene"

  # Plain backgrounds, so that the people's translucent white stands out as one colour; the
  # installed flakes, sounds and camera configuration.
  # Outside /tmp, which the kiosk gets a private one of (as the unit's PrivateTmp= gives it).
  kiosk=$(mktemp -d /var/tmp/snowscene-kiosk.XXXXXX)
  chmod 755 "$kiosk"
  mkdir -p "$kiosk/data/bgs" "$kiosk/runtime"
  for i in 0 1; do convert -size 64x36 'xc:rgb(20,40,90)' "$kiosk/data/bgs/night$i.png"; done
  ln -s /usr/share/snowscene/flakes /usr/share/snowscene/sfx "$kiosk/data/"
  cp /usr/share/snowscene/SamplesConfig.xml "$kiosk/data/"
  chown "$kiosk_user:" "$kiosk/runtime"
  chmod 700 "$kiosk/runtime"
  fill='rgb(130,141,167)'  # white at alpha 120 over rgb(20,40,90)

  "$listener_tool" "$kiosk/notify" 180 READY=1 WATCHDOG=1 > "$kiosk/notices" 2>&1 &
  listener=$!
  for _ in $(seq 50); do [ -S "$kiosk/notify" ] && break; sleep 0.1; done
  (cd "$kiosk" && exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$(getent passwd "$kiosk_user" | cut -d: -f6)" \
      "${unit_env[@]}" XDG_RUNTIME_DIR="$kiosk/runtime" ALSOFT_DRIVERS=null \
      WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
      NOTIFY_SOCKET="$kiosk/notify" WATCHDOG_USEC=2000000 \
      unshare -n -m --propagation private sh -c 'mount -t tmpfs -o mode=1777 private-tmp /tmp && exec "$@"' sh \
      setpriv --reuid="$kiosk_user" --regid="$kiosk_user" --init-groups --no-new-privs \
        --inh-caps=-all --bounding-set=-all \
      sh -c 'export WATCHDOG_PID=$$; exec "$@"' sh "${exec_start[@]}") > "$kiosk/console.log" 2>&1 &
  kiosk_pid=$!
  people=0
  for _ in $(seq 120); do
    sleep 1
    kill -0 "$kiosk_pid" 2>/dev/null || break
    [ -S "$kiosk/runtime/wayland-0" ] || continue
    XDG_RUNTIME_DIR="$kiosk/runtime" WAYLAND_DISPLAY=wayland-0 grim -t ppm "$kiosk/shot.ppm" 2>/dev/null || continue
    people=$(convert "$kiosk/shot.ppm" -fuzz 1.5% -fill black +opaque "$fill" -fill white -opaque "$fill" \
             -colorspace gray -format '%[fx:round(mean*w*h)]' info:)
    [ "$people" -gt 5000 ] && break
  done
  echo "  silhouette pixels in cage's screenshot: $people"
  check "the people in cage's screenshot" test "$people" -gt 5000
  wait "$listener"
  check "ready and a watchdog ping through the compositor" test $? -eq 0
  sed 's/^/  notice: /' "$kiosk/notices"
  check "the kiosk's console names no failure" bash -c \
    "! grep -q 'Camera failed\|OF_ERROR' '$kiosk/console.log'"
  # As systemd stops it: SIGTERM to the main process, which ends the client and lets cage end.
  kill "$kiosk_pid" 2>/dev/null
  wait "$kiosk_pid" 2>/dev/null
  kiosk_pid=
  for _ in $(seq 100); do pgrep -u "$kiosk_user" >/dev/null || break; sleep 0.1; done
  check "cage ends with its client and Xwayland" bash -c "! pgrep -a -u '$kiosk_user'"
  check "no assertion or abort on the way out" bash -c "! grep -qi 'assert\|abort' '$kiosk/console.log'"
  grep -v 'Basic output test failed' "$kiosk/console.log" | sed 's/^/  kiosk console: /'

  check "apt removes it" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq snowscene
  check "OpenNI's registry is as before" cmp "$tmp/registry-before" "$registry"
  check "the program is gone" test ! -e /usr/bin/snowscene
  check "apt purges it" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq snowscene
  check "the purge takes the kiosk user and the cameras' group" bash -c \
    "! getent passwd snowscene && ! getent group snowscene && ! getent group snowscene-camera && [ ! -e /var/lib/snowscene ]"
  ;;
esac
finish
