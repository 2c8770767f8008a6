#!/usr/bin/env bash
# Makes the README's screenshots from the running program under Xvfb, on docs/sample/totp.txt:
# docs/main-window.png (File menu open) and docs/code-window.png; docs/editor.png (the entry
# editor); docs/qr-window.png (File > Show QR code); docs/password-window.png (File > Password..., both fields typed into);
# docs/main-window-filter.png (an account found by typing); then on a
# file of its own with a long name and lines to skip, docs/skipped-lines.png (File > Skipped
# lines...) and docs/code-window-long-name.png (the long name cut, and the clock's warning
# where the kernel calls the clock unsynchronised); docs/code-window-red.png, the code window in
# its last seconds, the next code under the code; last on a dark desktop palette, docs/main-window-dark.png,
# docs/code-window-dark.png (in its last seconds) and docs/editor-dark.png.
#   tools/screenshots.sh [path-to-kavrin]     (default: builds build/app/kavrin)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tools/x_session.sh"

if ! in_x_session; then
  bash "$root/tools/deps.sh"
  # ImageMagick takes the pictures; only this script needs it.
  if ! command -v import >/dev/null || ! command -v convert >/dev/null; then
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
  fi
  kavrin="${1:-}"
  if [ -z "$kavrin" ]; then
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$root/build" -j "$(nproc)" --target kavrin
    kavrin="$root/build/app/kavrin"
  fi
  rerun_in_x_session 800x600 "$(realpath "$kavrin")"
  exit $?
fi

kavrin="$1"
cp "$root/docs/sample/totp.txt" "$work/totp.txt"


# The window's outer rectangle (X's top-left origin), widened by a margin, clipped to the screen.
crop_of() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local margin=$2 extra=$3 below=${4:-0}  # below: more height, for a menu that hangs lower
  local x=$((X - margin)) y=$((Y - margin))
  [ $x -ge 0 ] || x=0
  [ $y -ge 0 ] || y=0
  echo "$((WIDTH + 2 * margin + extra))x$((HEIGHT + 2 * margin + extra + below))+$x+$y"
}

# How far the program's lowest window (an open menu) reaches below window $1.
reach_below() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local bottom=$((Y + HEIGHT)) lowest=$((Y + HEIGHT)) w
  for w in $(xdotool search --onlyvisible --pid "$pid" "" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ $((Y + HEIGHT)) -le $lowest ] || lowest=$((Y + HEIGHT))
  done
  echo $((lowest - bottom + 2))
}

# Waits until the clock stands between the seconds first and last of a 30-second step.
wait_step_second() {
  local second
  while :; do
    second=$(($(date +%s) % 30))
    if [ "$second" -ge "$1" ] && [ "$second" -le "$2" ]; then return; fi
    sleep 0.2
  done
}

# Opens the code window on the selected account at the start of its step's red part (the
# last 5 of its 30 s), so that the picture shows the red, and takes it into $1.
red_code_window() {
  wait_step_second 25 26
  xdotool key Return
  local code
  code="$(wait_window TOTP)"
  sleep 1.2
  import -window root -crop "$(crop_of "$code" 0 0)" +repage "$1"
  xdotool key Escape
  wait_gone TOTP
  echo "wrote ${1#"$root/"}"
}

(cd "$work" && exec "$kavrin" totp.txt) &
pid=$!
main="$(wait_window KAVRIN)"
sleep 0.5

# The File menu, opened by its mnemonic as a user would.
xdotool key alt+f
sleep 0.5
import -window root -crop "$(crop_of "$main" 0 0 "$(reach_below "$main")")" +repage \
  "$root/docs/main-window.png"
xdotool key Escape
xdotool key Escape
sleep 0.3

# Back in the list: down to the second account (30 s steps), then Enter for its code window,
# well before the step's red part.
xdotool key Down
wait_step_second 0 20
xdotool key Return
code="$(wait_window TOTP)"
sleep 1.2
import -window root -crop "$(crop_of "$code" 0 0)" +repage "$root/docs/code-window.png"
xdotool key Escape
echo "wrote docs/main-window.png and docs/code-window.png"

# The same code window in the red of its last seconds.
wait_gone TOTP
red_code_window "$root/docs/code-window-red.png"

# The entry editor (F2) on the next account, which has options of its own.
xdotool key Down
xdotool key F2
editor="$(wait_window "Edit entry")"
sleep 0.5
import -window root -crop "$(crop_of "$editor" 0 0)" +repage "$root/docs/editor.png"
xdotool key Escape
echo "wrote docs/editor.png"

# File > Show QR code on that account, by its mnemonics.
xdotool key alt+f
sleep 0.5
xdotool key r
qr="$(wait_window "QR code")"
sleep 0.5
import -window root -crop "$(crop_of "$qr" 0 0)" +repage "$root/docs/qr-window.png"
xdotool key Escape
echo "wrote docs/qr-window.png"

# File > Password... by its mnemonics, with something typed into both fields; cancelled, so
# the copy of the sample file stays as it was.
xdotool key alt+f
sleep 0.5
xdotool key p
password="$(wait_window "New master password")"
sleep 0.5
xdotool type --delay 50 "sample"
xdotool key Tab
xdotool type --delay 50 "sample"
sleep 0.3
import -window root -crop "$(crop_of "$password" 0 0)" +repage "$root/docs/password-window.png"
xdotool key Escape
echo "wrote docs/password-window.png"

# Finding an account by typing: the list narrowed, the text in the line under it; Esc clears it.
xdotool type --delay 50 "a"
sleep 0.5
import -window root -crop "$(crop_of "$main" 0 0)" +repage "$root/docs/main-window-filter.png"
xdotool key Escape
echo "wrote docs/main-window-filter.png"

# A second run on a file with a long name and lines the loader skips.
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
cat >"$work/skipped.txt" <<'FILE'
# accounts
Web shop ADMINISTRATOR ACCOUNT AT HEADQUARTERS MAIN OFFICE:JBSW Y3DP EHPK 3PXP
Build server:GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ
no colon on this line
Old phone:GEZ1
Bank card:GEZDGNBVGY3TQOJQ;MD5
Spare key:GEZDGNBVGY3TQOJQ;SHA1,9
FILE
(cd "$work" && exec "$kavrin" skipped.txt) &
pid=$!
main="$(wait_window "KAVRIN - 4 invalid line\(s\) skipped")"
sleep 0.5

# File > Skipped lines... by its mnemonics.
xdotool key alt+f
sleep 0.5
xdotool key s
skipped="$(wait_window "Skipped lines")"
sleep 0.5
import -window root -crop "$(crop_of "$skipped" 0 0)" +repage "$root/docs/skipped-lines.png"
xdotool key Escape
sleep 0.3

# Enter on the first account, whose name is too long for the code window.
xdotool key Home
xdotool key Return
code="$(wait_window TOTP)"
sleep 1.2
import -window root -crop "$(crop_of "$code" 0 0)" +repage "$root/docs/code-window-long-name.png"
xdotool key Escape
echo "wrote docs/skipped-lines.png and docs/code-window-long-name.png"

# A third run on a dark desktop: the desktop's palette, here a dark one in the colour file
# that Qt's platform theme of that name reads under XDG_CONFIG_HOME, and the windows follow it.
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
mkdir -p "$work/dark"
cat >"$work/dark/kdeglobals" <<'COLOURS'
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
ForegroundInactive=161,169,177
[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252
[Colors:View]
BackgroundNormal=27,30,32
ForegroundNormal=239,240,241
[Colors:Window]
BackgroundNormal=42,46,50
ForegroundNormal=239,240,241
COLOURS
(cd "$work" && QT_QPA_PLATFORMTHEME=kde KDE_SESSION_VERSION=5 XDG_CONFIG_HOME="$work/dark" \
  exec "$kavrin" totp.txt 2>/dev/null) &
pid=$!
main="$(wait_window KAVRIN)"
sleep 0.5
xdotool key Down
sleep 0.3
import -window root -crop "$(crop_of "$main" 0 0)" +repage "$root/docs/main-window-dark.png"
echo "wrote docs/main-window-dark.png"
red_code_window "$root/docs/code-window-dark.png"
xdotool key F2
editor="$(wait_window "Edit entry")"
sleep 0.5
import -window root -crop "$(crop_of "$editor" 0 0)" +repage "$root/docs/editor-dark.png"
xdotool key Escape
echo "wrote docs/editor-dark.png"
