#!/usr/bin/env bash
# What a screen reader reads of the program, on a real AT-SPI bus: atspi_check.py under a
# D-Bus session of its own on a virtual X server of its own. Skipped (77) only where the
# packages it needs are missing: at-spi2-core, python3-pyatspi, dbus-daemon, xvfb, xdotool,
# oathtool.
#   atspi_check.sh PROGRAM
set -uo pipefail
program="$(realpath -m "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
# Debian's own Python, where python3-pyatspi is installed, whatever python3 the PATH finds.
python=/usr/bin/python3
for tool in dbus-run-session Xvfb xdotool oathtool /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }

work="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
# A display of its own: the first number without a lock file from 150 on, tried until a server
# takes it. A server given its number takes the lock before it makes its socket, so one started
# at the same moment by another test run fails on that number, and this loop goes to the next,
# without touching the socket of the server that got it (a server left to pick a number
# itself, -displayfd, may unlink that socket).
display=""
for number in $(seq 150 199); do
  [ -e "/tmp/.X$number-lock" ] && continue
  # -noreset: a server resets when its last client leaves, and refuses a client that comes
  # meanwhile; the probe below and the bus launcher each come and go before the program starts.
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset 2>"$work/xvfb.log" &
  server=$!
  for _ in $(seq 100); do
    kill -0 "$server" 2>/dev/null || break
    DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1 && { display=$number; break; }
    sleep 0.1
  done
  # The answer may have come from the other run's server, while this one was still failing.
  sleep 0.3
  kill -0 "$server" 2>/dev/null || display=""
  [ -n "$display" ] && break
  kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
  server=""
done
[ -n "$display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# The bus launcher and the registry start on demand in this session and end with it.
timeout 120 dbus-run-session -- "$python" "$here/atspi_check.py" "$program" "$work"
