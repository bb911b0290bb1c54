#!/usr/bin/env bash
# The package's kiosk unit run by a real service manager: Debian's systemd booted as PID 1 in a
# container (systemd-nspawn -b), the package installed there with apt and its kiosk unit enabled
# as an installer would, with a drop-in for what a container lacks only (no console, no GPU).
# From inside: the unit is active once the first frame is drawn and the scene shows people; a
# stopped scene is ended by the watchdog and the unit comes back, as after a crash; a stop ends
# it cleanly; its exposure is at most 2.0. Then the user unit in a user manager of the container,
# on an X server of its own: active, and back after its watchdog.
#
# The root file system (debootstrap --variant=minbase of bookworm) is built once per machine and
# kept in CACHE with the packages apt fetched for it; every run boots a fresh copy. Needs root,
# systemd-nspawn (systemd-container), debootstrap and nsenter; skipped otherwise.
#   kiosk_systemd_test.sh PACKAGE_FILE [CACHE]
set -uo pipefail
deb="$1"
cache="${2:-/var/cache/snowscene-test}"
passed=0 failed=0
check() {  # check NAME COMMAND...
  if "${@:2}"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; }
say() { echo "== $*"; }

if [ "$(id -u)" -ne 0 ]; then echo "needs root"; exit 77; fi
for tool in systemd-nspawn debootstrap nsenter convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)"; exit 77; }
done
[ -f "$deb" ] || { echo "no package at $deb"; exit 1; }

# The root file system, once per machine; a second checkout waits for the first to finish it.
base="$cache/bookworm"
mkdir -p "$cache/apt-archives/partial"
exec 9>"$cache/lock"
flock -w 900 9 || { echo "another run held $cache for 15 minutes"; exit 1; }
if [ ! -x "$base/lib/systemd/systemd" ]; then
  say "building the container's root file system in $base (once per machine)"
  rm -rf "$base.new"
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
  debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus bookworm "$base.new" \
    "${mirror:-http://deb.debian.org/debian}" > "$cache/debootstrap.log" 2>&1 \
    || { tail -20 "$cache/debootstrap.log"; echo "debootstrap failed"; exit 1; }
  mv "$base.new" "$base"
fi
flock -u 9

tmp=$(mktemp -d /var/tmp/snowscene-container.XXXXXX)
root="$tmp/root"
nspawn=
cleanup() {
  if [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null; then
    kill -TERM "$nspawn" 2>/dev/null  # nspawn asks the container's systemd to power off
    for _ in $(seq 300); do kill -0 "$nspawn" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$nspawn" 2>/dev/null
    wait "$nspawn" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
cp -a "$base" "$root"
mkdir -p "$root/mnt/package"
cp "$deb" "$root/mnt/package/"
echo snowscene-test > "$root/etc/hostname"
# A throw-away system: dpkg need not sync every file it writes.
echo force-unsafe-io > "$root/etc/dpkg/dpkg.cfg.d/unsafe-io"

# Plain backgrounds in place of the package's pictures, so that the people's translucent white
# stands out as one colour in the screenshot.
convert -size 64x36 'xc:rgb(20,40,90)' "$tmp/night.png"
fill='rgb(130,141,167)'  # white at alpha 120 over rgb(20,40,90)

say "booting the container"
systemd-nspawn -D "$root" --register=no --keep-unit -b --machine="snowscene-test-$$" \
  --bind="$cache/apt-archives:/var/cache/apt/archives" > "$tmp/boot.log" 2>&1 &
nspawn=$!
# The container's PID 1: the systemd below nspawn.
leader=
for _ in $(seq 300); do
  for pid in $(pgrep -x systemd); do
    p=$pid
    while [ "$p" -gt 1 ]; do
      [ "$p" = "$nspawn" ] && { leader=$pid; break 2; }
      p=$(awk '{print $4}' "/proc/$p/stat" 2>/dev/null || echo 1)
    done
  done
  sleep 0.1
done
[ -n "$leader" ] || { cat "$tmp/boot.log"; echo "the container's systemd did not start"; exit 1; }
inside() { nsenter -t "$leader" -a -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
for _ in $(seq 300); do
  state=$(inside systemctl is-system-running 2>/dev/null)
  case "$state" in running|degraded) break ;; esac
  sleep 0.2
done
check "the container's systemd is up ($state)" bash -c "[ '$state' = running ] || [ '$state' = degraded ]"
[ "$state" = degraded ] && inside systemctl --failed --no-legend | sed 's/^/  failed unit: /'

say "installing the package with apt"
inside bash -c 'DEBIAN_FRONTEND=noninteractive apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq /mnt/package/*.deb grim xvfb xauth procps >/var/tmp/apt.log 2>&1' \
  || { tail -30 "$root/var/tmp/apt.log"; }
check "apt installs the package" inside test -x /usr/bin/snowscene
[ -x "$root/usr/bin/snowscene" ] || { finish; exit; }
for picture in "$root"/usr/share/snowscene/bgs/*; do cp "$tmp/night.png" "$picture"; done

# What a container lacks, and nothing else: a console (tty1) and a GPU.
mkdir -p "$root/etc/systemd/system/snowscene.service.d"
cat > "$root/etc/systemd/system/snowscene.service.d/container.conf" <<'EOF'
[Unit]
ConditionPathExists=
[Service]
TTYPath=
StandardInput=null
Environment=WLR_BACKENDS=headless WLR_RENDERER=pixman
EOF

active_within() {  # active_within SECONDS SYSTEMCTL...: seconds until the unit is active
  local limit=$1 start=$SECONDS
  shift
  while [ $((SECONDS - start)) -lt "$limit" ]; do
    [ "$("$@" is-active snowscene)" = active ] && { echo $((SECONDS - start)); return 0; }
    sleep 0.5
  done
  return 1
}
# replaced_within SECONDS BEFORE USER SYSTEMCTL...: seconds until a new scene (not BEFORE) runs as
# USER and its unit is active again
replaced_within() {
  local limit=$1 before=$2 user=$3 start=$SECONDS pid
  shift 3
  while [ $((SECONDS - start)) -lt "$limit" ]; do
    pid=$(inside pgrep -u "$user" -x snowscene | head -1)
    if [ -n "$pid" ] && [ "$pid" != "$before" ] && [ "$("$@" is-active snowscene)" = active ]; then
      echo $((SECONDS - start)); return 0
    fi
    sleep 0.5
  done
  return 1
}
scene_pid() { inside pgrep -u snowscene -x snowscene | head -1; }
journal_since() { inside journalctl -q --no-pager -o short-monotonic --since "@$1" _SYSTEMD_UNIT=snowscene.service + UNIT=snowscene.service + SYSLOG_IDENTIFIER=snowscene + SYSLOG_IDENTIFIER=cage; }
now() { inside date +%s; }

say "enabling the kiosk unit"
t0=$(now)
inside systemctl enable --now --no-block snowscene
seconds=$(active_within 120 inside systemctl)
check "active within 120 s (after ${seconds:-more than 120} s)" test -n "$seconds"
echo "  active after ${seconds:-never} s"

people=0
for _ in $(seq 60); do
  inside runuser -u snowscene -- env XDG_RUNTIME_DIR=/run/snowscene WAYLAND_DISPLAY=wayland-0 \
    grim -t ppm /var/tmp/shot.ppm 2>/dev/null || { sleep 1; continue; }
  people=$(convert "$root/var/tmp/shot.ppm" -fuzz 1.5% -fill black +opaque "$fill" -fill white -opaque "$fill" \
           -colorspace gray -format '%[fx:round(mean*w*h)]' info:)
  [ "$people" -gt 5000 ] && break
  sleep 1
done
echo "  silhouette pixels in the session's screenshot: $people"
check "the scene is drawn with people in it" test "$people" -gt 5000
[ -f "$root/var/tmp/shot.ppm" ] && convert "$root/var/tmp/shot.ppm" "${SNOWSCENE_SHOT:-$tmp/shot.png}"

say "systemctl reload: the settings file in the unit's state folder, and the status line"
status_text() { inside systemctl show -P StatusText snowscene; }
wait_status() {  # wait_status PATTERN: true once the status line matches
  for _ in $(seq 40); do status_text | grep -q "$1" && return 0; sleep 0.5; done
  return 1
}
check "the status line says open, with the camera's rate" wait_status '^Open; camera .* fps'
echo "  status: $(status_text)"
t_reload=$(now)
scene_before_reload=$(scene_pid)
closed_hours="$(inside date -d '+2 hours' +%H:00)-$(inside date -d '+3 hours' +%H:00)"
printf 'hours = "%s"\n' "$closed_hours" > "$root/var/lib/snowscene/settings.ini"
inside chown snowscene:snowscene /var/lib/snowscene/settings.ini
inside systemctl reload snowscene
check "reloaded, the scene closes and says until when" wait_status "^Closed until ${closed_hours%-*}; camera off"
echo "  status: $(status_text)"
rm "$root/var/lib/snowscene/settings.ini"
inside systemctl reload snowscene
check "reloaded without the file, it opens again" wait_status '^Open; camera'
journal_since "$t_reload" > "$tmp/reload.journal"
check "the journal has the reload from the state folder" grep -q 'Settings reloaded from /var/lib/snowscene/settings.ini' "$tmp/reload.journal"
check "the journal says until when it is closed" grep -q "Opening hours: closed until ${closed_hours%-*}, camera off" "$tmp/reload.journal"
check "the reloads kept the scene running" test "$(scene_pid)" = "$scene_before_reload"
grep -E 'Settings|Opening hours' "$tmp/reload.journal" | sed 's/^/  reload: /'

say "a stopped scene: the watchdog"
before=$(scene_pid)
t1=$(now)
inside kill -STOP "$before"
back=$(replaced_within 120 "$before" snowscene inside systemctl)
check "ended by the watchdog and active again (after ${back:-more than 120} s)" test -n "$back"
echo "  active again ${back:-never} s after SIGSTOP"
journal_since "$t1" > "$tmp/watchdog.journal"
check "the journal names the watchdog" grep -q 'Watchdog timeout' "$tmp/watchdog.journal"
check "the hung scene is gone" bash -c "! nsenter -t $leader -a kill -0 $before 2>/dev/null"

say "a crashed scene"
before=$(scene_pid)
inside kill -SEGV "$before"
back=$(replaced_within 120 "$before" snowscene inside systemctl)
check "a crashed scene comes back (after ${back:-more than 120} s)" test -n "$back"
echo "  active again ${back:-never} s after SIGSEGV"

say "exposure"
inside systemd-analyze security --no-pager snowscene > "$tmp/security" 2>&1
score=$(sed -n 's/.*Overall exposure level for snowscene.service: \([0-9.]*\).*/\1/p' "$tmp/security")
echo "  exposure ${score:-none}"
check "exposure ${score:-none} is at most 2.0" awk -v s="${score:-99}" 'BEGIN { exit !(s <= 2.0) }'

say "stopping it"
t2=$(now)
start=$SECONDS
inside systemctl stop snowscene
stopped=$((SECONDS - start))
echo "  stopped in $stopped s"
check "inactive after the stop" test "$(inside systemctl is-active snowscene)" = inactive
# The user's own service manager, which logind started for the session, ends a little later.
session_left() {
  local name
  for name in kiosk-session cage Xwayland snowscene; do inside pgrep -u snowscene -x "$name"; done
}
check "nothing of the session is left" test -z "$(session_left)"
journal_since "$t2" > "$tmp/stop.journal"
check "no abort or assertion at the stop" bash -c "! grep -Ei 'assert|abort|core dump|signal=ABRT|SIGABRT' '$tmp/stop.journal'"
sed 's/^/  stop: /' "$tmp/stop.journal"

journal_since "$t0" > "$tmp/all.journal"
echo "== the kiosk unit's journal in the container"
sed 's/^/  /' "$tmp/all.journal" | grep -v 'Basic output test failed' | tail -n 80

say "the user unit in a user manager, on an X server of its own"
inside useradd --create-home --user-group alice
uid=$(inside id -u alice)
inside loginctl enable-linger alice
as_alice() { inside runuser -u alice -- env XDG_RUNTIME_DIR="/run/user/$uid" "$@"; }
for _ in $(seq 100); do as_alice systemctl --user is-system-running >/dev/null 2>&1 && break
  [ "$(as_alice systemctl --user is-system-running 2>/dev/null)" = degraded ] && break; sleep 0.2; done
as_alice systemd-run --user --unit=xvfb --quiet /usr/bin/Xvfb :5 -screen 0 1024x768x24 -nolisten tcp -noreset
as_alice systemctl --user set-environment DISPLAY=:5
as_alice systemctl --user start --no-block snowscene
seconds=$(active_within 120 as_alice systemctl --user)
check "the user unit is active within 120 s (after ${seconds:-more than 120} s)" test -n "$seconds"
before=$(inside pgrep -u alice -x snowscene | head -1)
inside kill -STOP "$before"
back=$(replaced_within 120 "$before" alice as_alice systemctl --user)
check "the user unit's watchdog ends a stopped scene and it is active again (after ${back:-more than 120} s)" test -n "$back"
inside journalctl -q --no-pager -o short-monotonic _UID="$uid" + USER_UNIT=snowscene.service | tail -n 20 | sed 's/^/  user unit: /'

finish
