#!/usr/bin/env bash
# The package's kiosk unit as systemd judges it without running it: `systemd-analyze verify`
# has nothing to say (where cage is installed: it checks the command exists), and its exposure
# (`systemd-analyze security --offline=true`, 0 to 10, lower is safer) is at most 2.0.
# Skipped where systemd-analyze is missing. The unit's main process is checked as built here
# (KIOSK_SESSION), not where the package puts it.
#   kiosk_unit_test.sh UNIT_FILE KIOSK_SESSION
set -uo pipefail
unit_file="$1" kiosk_session="$2"
if ! command -v systemd-analyze >/dev/null; then echo "systemd-analyze is not installed"; exit 77; fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
passed=0 failed=0
check() {  # check NAME COMMAND...
  if "${@:2}"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
# Judged under the name it is installed by.
unit="$tmp/snowscene.service"
cp "$unit_file" "$unit"

if [ -x /usr/bin/cage ]; then
  mkdir "$tmp/verify"
  sed "s|/usr/lib/snowscene/kiosk-session|$kiosk_session|" "$unit" > "$tmp/verify/snowscene.service"
  systemd-analyze verify "$tmp/verify/snowscene.service" > "$tmp/verify.out" 2>&1
  check "systemd-analyze verify passes" test $? -eq 0
  check "systemd-analyze verify has nothing to say" test ! -s "$tmp/verify.out"
  sed 's/^/  verify: /' "$tmp/verify.out"
else
  echo "cage is not installed: verify left out (scripts/setup installs it)"
fi

systemd-analyze security --offline=true --no-pager "$unit" > "$tmp/security" 2>&1
score=$(sed -n 's/.*Overall exposure level for snowscene.service: \([0-9.]*\).*/\1/p' "$tmp/security")
check "an exposure level" test -n "$score"
[ -n "$score" ] || cat "$tmp/security"
echo "exposure ${score:-none} (at most 2.0); what still counts:"
grep '^✗' "$tmp/security" | sed 's/^/  /'
check "exposure ${score:-none} is at most 2.0" awk -v s="${score:-99}" 'BEGIN { exit !(s <= 2.0) }'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
