# Sourced by the scripts that run kavrin on a virtual X server: a scratch folder ($work) that
# goes away on exit together with the program's process ($pid, once one was started), and
# waits for windows by their titles (regular expressions, as xdotool takes them).
work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Prints the id of the first visible window titled exactly $1, waiting up to 10 s for it.
wait_window() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 | grep . && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 10 s until no visible window is titled exactly $1.
wait_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
