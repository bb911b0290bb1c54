#!/usr/bin/env bash
# kiosk-session over a stand-in compositor: the client's notices reach systemd's socket (here a
# listener) without MAINPID; a stop ends the client first and lets the compositor end by itself;
# the watchdog's signal ends a client that no longer runs; SIGHUP reaches the client; nothing of the session outlives it.
#   kiosk_session_test.sh KIOSK_SESSION NOTIFY_LISTENER
set -uo pipefail
session="$1" listener="$2"
passed=0 failed=0
check() {  # check NAME COMMAND...
  if "${@:2}"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
tmp=$(mktemp -d)
trap 'pkill -KILL -f "$tmp/" 2>/dev/null; rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/runtime"

# The stand-in compositor: an orphan as Xwayland is (started through a parent that ends at
# once), then its client, until the client ends; asked to end first, it says so and fails.
cat > "$tmp/compositor" <<'SH'
#!/bin/bash
log="$1"; shift
trap 'echo "compositor asked to end" >> "$log"; exit 1' TERM
bash -c "exec -a '$log.orphan' sleep 300 &"
"$@" &
wait $!
echo "compositor saw its client end" >> "$log"
SH
chmod +x "$tmp/compositor"

# start_session NAME CLIENT_SCRIPT: kiosk-session in the background, notices to a listener.
start_session() {
  local name=$1 client=$2
  printf '%s\n' "#!/bin/sh" "$client" > "$tmp/$name.client"
  chmod +x "$tmp/$name.client"
  env XDG_RUNTIME_DIR="$tmp/runtime" NOTIFY_SOCKET="$tmp/$name.notify" \
    "$session" "$tmp/compositor" "$tmp/$name.log" "$tmp/$name.client" > "$tmp/$name.out" 2>&1 &
  session_pid=$!
}
wait_for() {  # wait_for SECONDS COMMAND...: true once COMMAND is
  local until=$((SECONDS + $1))
  while [ $SECONDS -lt "$until" ]; do "${@:2}" && return 0; sleep 0.1; done
  return 1
}
none_left() { [ -z "$(pgrep -f "$tmp/$1")" ]; }  # none_left NAME: no process of that session
has_client() { [ -n "$(pgrep -f "$tmp/$1.client")" ]; }

# The notices come through, in order, less MAINPID; the session ends with its compositor.
"$listener" "$tmp/relay.notify" 20 READY=1 STATUS=drawing WATCHDOG=1 > "$tmp/relay.heard" 2>&1 &
listening=$!
wait_for 5 test -S "$tmp/relay.notify"
start_session relay 'systemd-notify --ready; systemd-notify STATUS=drawing MAINPID=1; systemd-notify WATCHDOG=1; sleep 1'
wait "$listening"
check "the client's notices reach systemd's socket in order" test $? -eq 0
check "MAINPID is not passed on" bash -c "! grep -q MAINPID '$tmp/relay.heard'"
wait "$session_pid"
check "the session ends with the compositor's status (0)" test $? -eq 0
check "the orphan the compositor left is ended" none_left relay.log.orphan
check "the relay's socket is gone" test ! -e "$tmp/runtime/notify"

# Stopped by systemd: the client first, then the compositor on its own.
start_session stop "trap 'echo \"client asked to end\" >> $tmp/stop.log; exit 0' TERM; while :; do sleep 0.1; done"
wait_for 10 has_client stop
sleep 0.5
kill -TERM "$session_pid"
wait "$session_pid"
check "a stopped session ends with status 0" test $? -eq 0
printf 'client asked to end\ncompositor saw its client end\n' > "$tmp/stop.expected"
check "the client ends first, then the compositor by itself" cmp -s "$tmp/stop.expected" "$tmp/stop.log"
cat "$tmp/stop.log" | sed 's/^/  stop: /'
check "nothing of the stopped session is left" none_left 'stop\.' 

# The watchdog's signal (SIGABRT) with a client that no longer runs: killed after its grace.
start_session hung 'kill -STOP $$'
wait_for 10 bash -c "grep -q '^State:.*stopped' /proc/\$(pgrep -f '$tmp/hung.client' | head -1)/status 2>/dev/null"
started=$SECONDS
kill -ABRT "$session_pid"
wait "$session_pid"
check "the watchdog ends a stopped client's session (status 0)" test $? -eq 0
echo "  ended $((SECONDS - started)) s after the watchdog's signal"
check "the compositor saw its client end" grep -qx "compositor saw its client end" "$tmp/hung.log"
check "nothing of the hung session is left" none_left 'hung\.' 

# systemctl reload (SIGHUP to the main process): the client gets it and the session runs on.
start_session reload "trap 'echo \"client reloads\" >> $tmp/reload.log' HUP; while :; do sleep 0.1; done"
wait_for 10 has_client reload
sleep 0.5
kill -HUP "$session_pid"
check "SIGHUP reaches the client" wait_for 5 grep -qsx "client reloads" "$tmp/reload.log"
check "the session runs on after SIGHUP" kill -0 "$session_pid"
check "the client runs on after SIGHUP" has_client reload
kill -TERM "$session_pid"
wait "$session_pid"
check "nothing of the reloaded session is left" none_left 'reload\.'

# A child it did not start (systemd's PAM helper is one, and waits for it to end) neither holds
# the session's end up nor is ended by it.
printf '#!/bin/sh\nsleep 0.5\n' > "$tmp/inherited.client"
chmod +x "$tmp/inherited.client"
timeout 30 bash -c '(exec -a "$1/inherited.helper" sleep 300) & exec env XDG_RUNTIME_DIR="$1/runtime" "$2" "$1/compositor" "$1/inherited.log" "$1/inherited.client"' \
  sh "$tmp" "$session"
check "a child it did not start does not hold the end up" test $? -eq 0
check "nor is it ended" test -n "$(pgrep -f "$tmp/inherited.helper")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
