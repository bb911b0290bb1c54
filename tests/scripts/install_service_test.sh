#!/usr/bin/env bash
# The service installer in its print-only modes (no systemd needs to run), its system unit and
# its user unit, and the units it writes checked by systemd itself.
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

write_unit() {  # write_unit DIR ARGS...: the system unit for this checkout's binary
  "$script" --output-dir "$1" --as "$user" --binary "$binary" "${@:2}" >/dev/null
}
write_user_unit() {  # write_user_unit DIR ARGS...: the user unit for this checkout's binary
  "$script" --output-dir "$1" --user --binary "$binary" "${@:2}" >/dev/null
}

case "$what" in
unit)
  write_unit "$tmp/a" -- --settings "/srv/snow show/a.toml" --mute
  unit="$tmp/a/snowscene.service"
  check "the unit is written" test -f "$unit"
  for line in "User=$user" "WorkingDirectory=$root" \
              "Environment=\"DISPLAY=:0\" \"XAUTHORITY=$home/.Xauthority\"" \
              "ExecStart=\"$binary\" \"--settings\" \"/srv/snow show/a.toml\" \"--mute\"" \
              "Type=notify" "WatchdogSec=20" "ExecReload=/bin/sh -c 'kill -HUP \$MAINPID'" \
              "Restart=on-failure" "RestartPreventExitStatus=2" \
              "StandardOutput=journal" "StandardError=journal" "WantedBy=graphical.target"; do
    check "unit has: $line" has_line "$unit" "$line"
  done
  check "nothing left to fill in" bash -c "! grep -n '@[A-Z]*@' '$unit'"

  "$script" --print --as "$user" --binary "$binary" -- --settings "/srv/snow show/a.toml" --mute > "$tmp/printed"
  check "--print shows the same unit" cmp -s "$tmp/printed" "$unit"

  write_unit "$tmp/b" --display :1 --xauthority "/run/user/1000/gdm/Xauthority"
  check "display and authority as given" has_line "$tmp/b/snowscene.service" \
    "Environment=\"DISPLAY=:1\" \"XAUTHORITY=/run/user/1000/gdm/Xauthority\""
  check "no options: the program alone" has_line "$tmp/b/snowscene.service" "ExecStart=\"$binary\""

  check "unknown option refused" refused "unknown option: --boot" --as "$user" --binary "$binary" --boot
  check "unknown user refused" refused "no such user: nobody-here-at-all" --as nobody-here-at-all --binary "$binary"
  check "missing program refused" refused "no program at $tmp/none" --as "$user" --binary "$tmp/none"
  for odd in '50%' 'a"b' 'a\b' '$HOME' 'a`b'; do
    check "option with $odd refused" refused "unsupported character" --as "$user" --binary "$binary" -- --data "$odd"
    check "option with $odd refused in the user unit" refused "unsupported character" --user --binary "$binary" -- --data "$odd"
  done
  # --user NAME used to name who runs the system unit: refused with the new spelling rather
  # than taken for a user unit.
  check "--user NAME refused, --as named" refused "for the system unit run as $user, use --as $user" \
    --user "$user" --binary "$binary"
  for option in "--as $user" "--display :1" "--xauthority /tmp/x"; do
    # shellcheck disable=SC2086
    check "--user with $option refused" refused "are for the system unit" --user $option --binary "$binary"
  done

  # The user unit: the program and its options, its data beside it, started with the session.
  write_user_unit "$tmp/u" -- --settings "/srv/snow show/a.toml" --mute
  user_unit="$tmp/u/snowscene.service"
  for line in "WorkingDirectory=$root" \
              "ExecStart=\"$binary\" \"--settings\" \"/srv/snow show/a.toml\" \"--mute\"" \
              "Type=notify" "WatchdogSec=20" "Restart=on-failure" "RestartPreventExitStatus=2" \
              "ExecReload=/bin/sh -c 'kill -HUP \$MAINPID'" \
              "PartOf=graphical-session.target" "WantedBy=graphical-session.target"; do
    check "user unit has: $line" has_line "$user_unit" "$line"
  done
  check "the user unit names no user, display or authority" bash -c "! grep -v '^#' '$user_unit' | grep -n '^User=\|DISPLAY\|XAUTHORITY\|@[A-Z]*@'"
  "$script" --print --user --binary "$binary" -- --settings "/srv/snow show/a.toml" --mute > "$tmp/printed-user"
  check "--print --user shows the same unit" cmp -s "$tmp/printed-user" "$user_unit"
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
  # The user unit, as the user's service manager would read it.
  write_user_unit "$tmp/vu" -- --settings "/srv/snow show/a.toml" --volume 0.5
  mkdir -m 700 "$tmp/runtime"
  XDG_RUNTIME_DIR="$tmp/runtime" systemd-analyze --user verify "$tmp/vu/snowscene.service" > "$tmp/said-user" 2>&1
  status=$?
  check "systemd-analyze --user verify passes" test "$status" -eq 0
  check "systemd-analyze --user verify has nothing to say" test ! -s "$tmp/said-user"
  [ -s "$tmp/said-user" ] && cat "$tmp/said-user"
  ;;
esac

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
