#!/usr/bin/env bash
# Started as the desktop's menu starts it: the menu entry's Exec line, run in the user's home
# directory, opens ~/totp.txt. The file holds one account and one line that cannot be read,
# so the title shows that this file, and no other, was loaded.
#   menu_start_check.sh DESKTOP_FILE [BIN_DIR]
# BIN_DIR goes first in PATH, for a program that is not installed. Runs itself on a virtual
# X server of its own, never on the user's display.
set -uo pipefail
desktop="$(realpath -m "$1")"
bin_dir="${2:+$(realpath -m "$2")}"
source "$(dirname "$0")/../../tools/x_session.sh"
if ! in_x_session; then
  rerun_in_x_session 1024x768 "$desktop" ${bin_dir:+"$bin_dir"}
  exit $?
fi
home="$work"
fail() { echo "FAIL: $*"; [ -s "$home/.stderr.log" ] && sed 's/^/  kavrin: /' "$home/.stderr.log"; exit 1; }

command="$(sed -n '/^\[Desktop Entry\]/,/^\[/{s/^Exec=//p}' "$desktop")"
[ -n "$command" ] || fail "no Exec line in $desktop"
printf 'menu:GEZDGNBVGY3TQOJQ\nnot an entry\n' >"$home/totp.txt"
# A launcher runs the Exec line split at blanks, with no shell, in the home directory.
read -r -a words <<<"$command"
(cd "$home" && HOME="$home" PATH="${bin_dir:+$bin_dir:}$PATH" exec "${words[@]}" 2>"$home/.stderr.log") &
pid=$!
want="KAVRIN - 1 invalid line(s) skipped"
pattern='KAVRIN - 1 invalid line\(s\) skipped'  # xdotool takes a regular expression
if ! wait_window "$pattern" >/dev/null; then
  titles="$(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
  fail "started as '$command' in the home directory, no window titled '$want' (windows: $titles)"
fi
echo "menu start: '$command' in the home directory opened ~/totp.txt"
