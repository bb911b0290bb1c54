#!/usr/bin/env bash
# The package's kiosk unit as systemd judges it without running it: its exposure
# (`systemd-analyze security --offline=true`, 0 to 10, lower is safer) must be at most 2.0.
# Skipped where systemd-analyze is missing.
#   kiosk_unit_test.sh UNIT_FILE
set -uo pipefail
unit_file="$1"
if ! command -v systemd-analyze >/dev/null; then echo "systemd-analyze is not installed"; exit 77; fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# Scored under the name it is installed by.
cp "$unit_file" "$tmp/snowscene.service"
systemd-analyze security --offline=true --no-pager "$tmp/snowscene.service" > "$tmp/said" 2>&1
score=$(sed -n 's/.*Overall exposure level for snowscene.service: \([0-9.]*\).*/\1/p' "$tmp/said")
if [ -z "$score" ]; then echo "FAILED: no exposure level in:"; cat "$tmp/said"; exit 1; fi
echo "exposure $score (at most 2.0); what still counts:"
grep '^✗' "$tmp/said" | sed 's/^/  /'
if awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }'; then echo "1 passed, 0 failed"; exit 0; fi
echo "FAILED: exposure $score is above 2.0"
exit 1
