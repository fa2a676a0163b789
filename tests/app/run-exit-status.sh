#!/usr/bin/env bash
# "sorrelind /r" as cron or a systemd timer starts it: headless, in a fresh program directory,
# against a private POP3 server. The exit status tells how the run ended.
# Usage: run-exit-status.sh PROGRAM SPAMBASE DOVECOT_SERVER_SCRIPT
set -euo pipefail
program=$1 spambase=$2 server_script=$3
[[ $(id -u) -eq 0 ]] || { echo "SKIP: the POP3 server needs root"; exit 77; }
command -v dovecot >/dev/null || { echo "SKIP: dovecot is not installed"; exit 77; }

work=$(mktemp -d /tmp/sorrelind-exit.XXXXXX)
chmod 755 "$work"
trap '"$server_script" stop "$work/pop" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

maildir="$work/maildir"
mkdir -p "$maildir/new" "$maildir/cur" "$maildir/tmp"
printf 'From: friend@example.org\r\nTo: alice@example.org\r\nSubject: lunch\r\n\r\nSee you.\r\n' \
  >"$maildir/new/1.exit.localhost"
line=$("$server_script" start "$work/pop" "alice:secret:$maildir")
port=$(sed -n 's/.*pop3=\([0-9]*\).*/\1/p' <<<"$line")
ca=$(sed -n 's/.*ca=\([^ ]*\).*/\1/p' <<<"$line")

# run PASSWORD SERVER [locked]: a clearing run in a fresh directory; prints its exit status.
run() {
  local dir="$work/home-$RANDOM"
  mkdir -p "$dir"
  cp "$spambase" "$dir/spambase.dat"
  printf '[Default]\r\nPOP3ServerAddress=%s\r\nLogin=alice\r\nPassword=%s\r\nConnection=No Dial Up Connection\r\nPOP3CAFile=%s\r\n' \
    "$2" "$1" "$ca" >"$dir/sorrlind.ini"
  local status=0
  local hold=()
  [[ ${3:-} == locked ]] && hold=(flock "$dir/Clearing.lck") # another program is clearing
  env -u DISPLAY -u WAYLAND_DISPLAY SORRELIND_HOME="$dir" SORRELIND_CONFIG_DIR="$dir" XDG_RUNTIME_DIR="$dir" \
    "${hold[@]}" timeout 120 "$program" /r >"$dir/out" 2>&1 || status=$?
  echo "$status"
}

[[ $(run secret "127.0.0.1:$port") == 0 ]] || fail "a completed run does not end with 0"
[[ $(run secret "") == 6 ]] || fail "incomplete settings do not end with 6"
[[ $(run "" "127.0.0.1:$port") == 6 ]] || fail "no stored password without a display does not end with 6"
[[ $(run secret "127.0.0.1:$port" locked) == 7 ]] || fail "a run while another clears does not end with 7"
[[ $(run wrong "127.0.0.1:$port") == 4 ]] || fail "a refused login does not end with 4"
# A signal between attempts (the server refuses connections; the run waits 16 s before the
# next try) cancels the run and ends the program at once, with status 8.
dir="$work/home-signal"
mkdir -p "$dir"
cp "$spambase" "$dir/spambase.dat"
printf '[Default]\r\nPOP3ServerAddress=127.0.0.1:1\r\nLogin=alice\r\nPassword=secret\r\nConnection=No Dial Up Connection\r\n' \
  >"$dir/sorrlind.ini"
env -u DISPLAY -u WAYLAND_DISPLAY SORRELIND_HOME="$dir" SORRELIND_CONFIG_DIR="$dir" XDG_RUNTIME_DIR="$dir" \
  "$program" /r >"$dir/out" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q "Waiting to try again" "$dir/DebugLog.txt" 2>/dev/null && break; sleep 0.1; done
kill -TERM "$pid"
started=$SECONDS
status=0
wait "$pid" || status=$?
[[ $status == 8 ]] || fail "a run ended by SIGTERM ends with $status, not 8"
(( SECONDS - started <= 5 )) || fail "the program took $((SECONDS - started)) s to end after SIGTERM"
[[ ! -e "$dir/Running.flg" ]] || fail "Running.flg left behind after SIGTERM"
[[ $(grep -c "Stopped - end of Run mode" "$dir/DebugLog.txt") == 1 ]] || fail "run mode did not end exactly once"
# The properties wizard without a display says so and ends instead of waiting unseen.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY SORRELIND_HOME="$dir" SORRELIND_CONFIG_DIR="$dir" XDG_RUNTIME_DIR="$dir" \
  timeout 30 "$program" /p >"$dir/out" 2>&1 || status=$?
[[ $status == 1 ]] || fail "sorrelind /p without a display ends with $status, not 1"
grep -q "needs a display" "$dir/out" || fail "sorrelind /p without a display does not say why: $(cat "$dir/out")"
echo "exit statuses as documented"
