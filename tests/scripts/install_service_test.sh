#!/usr/bin/env bash
# The service installer in its print-only modes (no systemd needs to run), and the unit it
# writes checked by systemd itself.
#   install_service_test.sh unit|verify SCRIPT BINARY
set -uo pipefail
what="$1" script="$2" binary="$3"
root="$(cd "$(dirname "$script")/.." && pwd)"
user="$(id -un)"
home="$(getent passwd "$user" | cut -d: -f6)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
passed=0 failed=0

check() {  # check NAME COMMAND...
  if "${@:2}"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
has_line() { grep -qxF -- "$2" "$1" || { echo "  no line: $2"; echo "  in:"; sed 's/^/    /' "$1"; return 1; }; }
refused() {  # refused EXPECTED_MESSAGE ARGS...: status 2, one line saying why, nothing written
  local out="$tmp/refused"
  rm -rf "$out"
  "$script" --output-dir "$out" "${@:2}" >/dev/null 2>"$tmp/err"
  local status=$?
  [ "$status" -eq 2 ] || { echo "  status $status for: ${*:2}"; return 1; }
  grep -qF -- "$1" "$tmp/err" || { echo "  said:"; cat "$tmp/err"; return 1; }
  [ ! -e "$out/snowscene.service" ] || { echo "  a unit was written anyway"; return 1; }
}

write_unit() {  # write_unit DIR ARGS...: the unit for this checkout's binary
  "$script" --output-dir "$1" --user "$user" --binary "$binary" "${@:2}" >/dev/null
}

case "$what" in
unit)
  write_unit "$tmp/a" -- --settings "/srv/snow show/a.toml" --mute
  unit="$tmp/a/snowscene.service"
  check "the unit is written" test -f "$unit"
  for line in "User=$user" "WorkingDirectory=$root" \
              "Environment=\"DISPLAY=:0\" \"XAUTHORITY=$home/.Xauthority\"" \
              "ExecStart=\"$binary\" \"--settings\" \"/srv/snow show/a.toml\" \"--mute\"" \
              "Type=notify" "WatchdogSec=20" \
              "Restart=on-failure" "RestartPreventExitStatus=2" \
              "StandardOutput=journal" "StandardError=journal" "WantedBy=graphical.target"; do
    check "unit has: $line" has_line "$unit" "$line"
  done
  check "nothing left to fill in" bash -c "! grep -n '@[A-Z]*@' '$unit'"

  "$script" --print --user "$user" --binary "$binary" -- --settings "/srv/snow show/a.toml" --mute > "$tmp/printed"
  check "--print shows the same unit" cmp -s "$tmp/printed" "$unit"

  write_unit "$tmp/b" --display :1 --xauthority "/run/user/1000/gdm/Xauthority"
  check "display and authority as given" has_line "$tmp/b/snowscene.service" \
    "Environment=\"DISPLAY=:1\" \"XAUTHORITY=/run/user/1000/gdm/Xauthority\""
  check "no options: the program alone" has_line "$tmp/b/snowscene.service" "ExecStart=\"$binary\""

  check "unknown option refused" refused "unknown option: --boot" --user "$user" --binary "$binary" --boot
  check "unknown user refused" refused "no such user: nobody-here-at-all" --user nobody-here-at-all --binary "$binary"
  check "missing program refused" refused "no program at $tmp/none" --user "$user" --binary "$tmp/none"
  for odd in '50%' 'a"b' 'a\b' '$HOME' 'a`b'; do
    check "option with $odd refused" refused "unsupported character" --user "$user" --binary "$binary" -- --data "$odd"
  done
  ;;
verify)
  if ! command -v systemd-analyze >/dev/null; then echo "systemd-analyze is not installed"; exit 77; fi
  write_unit "$tmp/v" -- --settings "/srv/snow show/a.toml" --volume 0.5
  # verify also checks that ExecStart's program exists; warnings leave its status at 0.
  systemd-analyze verify "$tmp/v/snowscene.service" > "$tmp/said" 2>&1
  status=$?
  check "systemd-analyze verify passes" test "$status" -eq 0
  check "systemd-analyze verify has nothing to say" test ! -s "$tmp/said"
  [ -s "$tmp/said" ] && cat "$tmp/said"
  ;;
esac

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
