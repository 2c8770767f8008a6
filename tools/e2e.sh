#!/usr/bin/env bash
# End-to-end check under a real X server: starts kavrin on a file with a known secret,
# presses Enter twice (open the code window, copy), reads the clipboard from outside with
# xclip and compares it with oathtool's code for the same time.
#   tools/e2e.sh [path-to-kavrin]     (default: build/app/kavrin)
# Prints "e2e: PASS ..." or "e2e: FAIL ..." and exits non-zero on failure.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kavrin="$(realpath -m "${1:-$root/build/app/kavrin}")"

fail() { echo "e2e: FAIL ($*)"; exit 1; }
source "$root/tools/x_session.sh"

if ! in_x_session; then
  [ -x "$kavrin" ] || fail "no program at $kavrin"
  for tool in xvfb-run xdotool xclip oathtool; do
    command -v "$tool" >/dev/null || fail "$tool is missing; run tools/deps.sh"
  done
  # No window manager: the program's own activation has to bring the keys to it.
  rerun_in_x_session 1024x768 "$kavrin"
  status=$?
  [ $status -eq 0 ] || [ $status -eq 1 ] || echo "e2e: FAIL (the X session ended with status $status)"
  exit $status
fi

secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ  # RFC 6238's SHA-1 key
# The program's own messages, shown only when the check fails.
show_log() { [ -s "$work/stderr.log" ] && sed 's/^/  kavrin: /' "$work/stderr.log"; return 0; }
printf 'end-to-end:%s\r\n' "$secret" > "$work/totp.txt"

# 0: pass; 1: fail; 2: a 30 s step began between the presses, so the result says nothing.
attempt() {
  printf 'unchanged' | xclip -selection clipboard -i 2>/dev/null
  (cd "$work" && exec "$kavrin" totp.txt 2>>"$work/stderr.log") &
  pid=$!
  wait_window KAVRIN >/dev/null || { echo "e2e: FAIL (the main window did not appear)"; return 1; }
  local before after copied expected
  before="$(date +%s)"
  xdotool key Return
  wait_window TOTP >/dev/null || { echo "e2e: FAIL (Enter did not open the code window)"; return 1; }
  xdotool key Return
  wait_gone TOTP || { echo "e2e: FAIL (Enter did not close the code window)"; return 1; }
  after="$(date +%s)"
  # The clipboard text lives as long as the program: read it before ending kavrin.
  copied="$(xclip -selection clipboard -o 2>/dev/null)"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""
  [ $((before / 30)) -eq $((after / 30)) ] || return 2
  expected="$(oathtool --totp -b -N "@$before" "$secret")"
  if [ "$copied" = "$expected" ]; then
    echo "e2e: PASS (the clipboard holds $copied, as oathtool gives)"
    return 0
  fi
  echo "e2e: FAIL (the clipboard holds '$copied', oathtool gives '$expected')"
  return 1
}

attempt; status=$?
if [ $status -eq 2 ]; then
  attempt; status=$?
  [ $status -eq 2 ] && { echo "e2e: FAIL (a 30 s step began during both attempts)"; status=1; }
fi
[ $status -eq 0 ] || show_log
exit $status
