#!/usr/bin/env bash
# Installs the build into a scratch prefix as `cmake --install` does for a user, checks that every
# file lands where the desktop, man and systemd look for it, and starts the installed program the
# first time in a fresh home: its program directory is ~/.local/share/sorrelind/, seeded with the
# shipped data, and nothing is written beside the executable (even when, as root, it could be).
# Usage: install-run.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install: $(cat "$work/install.log")"

for f in bin/sorrelind \
         share/sorrelind/spambase.dat share/sorrelind/publisher-keys.pem share/sorrelind/sorrelind-autostart.desktop \
         share/applications/sorrelind.desktop \
         share/icons/hicolor/scalable/apps/sorrelind.svg \
         share/icons/hicolor/16x16/apps/sorrelind.png share/icons/hicolor/256x256/apps/sorrelind.png \
         share/man/man1/sorrelind.1 \
         lib/systemd/user/sorrelind-clear.service lib/systemd/user/sorrelind-clear.timer; do
  [[ -f "$prefix/$f" ]] || fail "not installed: $f"
done
grep -qx "ExecStart=$prefix/bin/sorrelind /r" "$prefix/lib/systemd/user/sorrelind-clear.service" \
  || fail "the service does not run the installed program: $(grep ExecStart "$prefix/lib/systemd/user/sorrelind-clear.service")"

"$prefix/bin/sorrelind" --version | grep -q '^sorrelind [0-9]' || fail "--version"

# First start in a fresh home, headless: a file argument of no known kind runs the start-up
# steps and ends silently.
home="$work/home"
mkdir -p "$home"
: >"$work/nothing.txt"
env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$work" timeout 60 "$prefix/bin/sorrelind" "$work/nothing.txt" \
  >"$work/out" 2>&1 || fail "first start: status $?: $(cat "$work/out")"
dir="$home/.local/share/sorrelind"
cmp -s "$dir/spambase.dat" "$prefix/share/sorrelind/spambase.dat" || fail "spambase.dat not seeded"
grep -q 'Seeded spambase.dat' "$dir/DebugLog.txt" || fail "seeding not logged"
[[ $(stat -c %a "$dir") == 700 ]] || fail "program directory mode $(stat -c %a "$dir")"
[[ $(ls "$prefix/bin") == sorrelind ]] || fail "files written beside the executable: $(ls "$prefix/bin")"
echo "installed and seeded"
