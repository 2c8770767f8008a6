#!/usr/bin/env bash
# What a screen reader reads of the program, on a real AT-SPI bus: atspi_check.py under a
# D-Bus session of its own on a virtual X server of its own. Skipped (77) only where the
# packages it needs are missing: at-spi2-core, python3-pyatspi, dbus-daemon, xdotool, oathtool.
#   atspi_check.sh PROGRAM
set -uo pipefail
program="$(realpath -m "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../tools/x_session.sh"
# Debian's own Python, where python3-pyatspi is installed, whatever python3 the PATH finds.
python=/usr/bin/python3
if ! in_x_session; then
  for tool in dbus-run-session xvfb-run xdotool oathtool /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  "$python" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
  rerun_in_x_session 1024x768 "$program"
  exit $?
fi
# The bus launcher and the registry start on demand in this session and end with it.
timeout 120 dbus-run-session -- "$python" "$here/atspi_check.py" "$program" "$work"
