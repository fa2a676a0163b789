#!/usr/bin/env bash
# Runs "sorrelind /a" the way a user does: in a fresh program directory that holds only the
# program, the shipped spambase.dat and a test.dat, without a display.
# Usage: testmode-run.sh PROGRAM SPAMBASE TEST_DAT
set -euo pipefail
program=$1 spambase=$2 testdat=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$program" "$dir/sorrelind"
cp "$spambase" "$dir/spambase.dat"
cp "$testdat" "$dir/test.dat"
run() {
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY SORRELIND_HOME="$dir" SORRELIND_CONFIG_DIR="$dir" \
      XDG_RUNTIME_DIR="$dir" timeout 60 ./sorrelind /a 2>"$dir/stderr")
}

# The shipped database is loaded (the advertisement is caught by a subject phrase), the four
# reports are written, the summary is shown and the program ends by itself.
run || fail "exit status $?"
grep -q 'Test.dat has 2 messages, 1 good, 1 spams. See good.dat, good.sub, spams.dat and spams.sub for more information' "$dir/stderr" \
  || fail "summary missing: $(cat "$dir/stderr")"
head -c 18 "$dir/spams.dat" | grep -q '^Spam Code: 5999' || fail "spams.dat: $(head -c 60 "$dir/spams.dat")"
grep -q 'Subject: Dinner on Friday' "$dir/good.dat" || fail "good.dat lacks the letter"
grep -q ' dinner on friday' "$dir/good.sub" || fail "good.sub lacks the subject"
grep -q ' adv: extended auto warranties here' "$dir/spams.sub" || fail "spams.sub lacks the subject"
[[ ! -e "$dir/Running.flg" ]] || fail "Running.flg left behind"
grep -q '^\[General\]' "$dir/sorrlind.ini" && grep -q '^Sequence=' "$dir/sorrlind.ini" \
  || fail "the loaded sequence is not recorded"

# A damaged database ends the program before any report file is touched.
rm -f "$dir/sorrlind.ini"
printf 'old report' > "$dir/good.dat"
rm -f "$dir/spams.dat"
head -c 3000 /dev/zero | tr '\0' 'x' > "$dir/spambase.dat"
if run; then fail "a damaged database did not end the program with an error"; fi
grep -q 'damaged, 51002' "$dir/stderr" || fail "no damage report: $(cat "$dir/stderr")"
[[ "$(cat "$dir/good.dat")" == "old report" ]] || fail "good.dat was touched"
[[ ! -e "$dir/spams.dat" ]] || fail "spams.dat was created"
