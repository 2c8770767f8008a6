#!/usr/bin/env bash
# Under a real X server: the program's main window carries the class that the menu entry's
# StartupWMClass names, so docks group it under the entry, and an icon of its own.
#   window_identity_check.sh PROGRAM DESKTOP_FILE
# Runs itself on a virtual X server of its own, never on the user's display.
set -uo pipefail
program="$(realpath -m "$1")"
desktop="$(realpath -m "$2")"
source "$(dirname "$0")/../../tools/x_session.sh"
if ! in_x_session; then
  rerun_in_x_session 1024x768 "$program" "$desktop"
  exit $?
fi
fail() { echo "FAIL: $*"; [ -s "$work/stderr.log" ] && sed 's/^/  kavrin: /' "$work/stderr.log"; exit 1; }

printf 'identity:GEZDGNBVGY3TQOJQ\n' >"$work/totp.txt"
(cd "$work" && exec "$program" totp.txt 2>"$work/stderr.log") &
pid=$!
window="$(wait_window KAVRIN)"
[ -n "$window" ] || fail "no window titled KAVRIN appeared"

want="$(sed -n 's/^StartupWMClass=//p' "$desktop")"
# WM_CLASS(STRING) = "instance", "class": docks compare the class with StartupWMClass.
class="$(xprop -id "$window" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')"
[ -n "$want" ] && [ "$class" = "$want" ] ||
  fail "the window's class is '$class', the menu entry's StartupWMClass '$want'"
# _NET_WM_ICON holds pictures one after the other, each its width, its height and its pixels.
sizes="$(xprop -id "$window" -notype 32c _NET_WM_ICON | sed -n 's/^_NET_WM_ICON = //p' | tr -d ' ' |
         awk -F, '{ for (i = 1; i + 1 <= NF; i += 2 + $i * $(i + 1)) printf "%sx%s ", $i, $(i + 1) }')"
grep -qw 48x48 <<<"$sizes" || fail "the window has no 48-pixel icon (pictures: '${sizes% }')"
echo "window identity: class $class as StartupWMClass says, icon of ${sizes% } pixels"
