# Sourced at the top of the scripts that run kavrin on a virtual X server of their own, never
# on the user's display: the end-to-end check, the screenshots and the installed program's
# checks. Each runs twice: first where it was started, where it calls rerun_in_x_session once
# it has what it needs, then again under xvfb-run, where in_x_session is true. There, sourcing
# this file has made a scratch folder ($work) that goes away on exit together with the
# program's process ($pid, once one was started), and leaves the program to find the X server
# rather than a platform named by the caller's environment.

# The one guard: it names the script in the run under xvfb-run, so that a script started from
# inside another's session still gets a server of its own.
in_x_session() { [ "${KAVRIN_X_SESSION:-}" = "$0" ]; }

# Runs the calling script again, with the arguments given, on a new virtual X server whose
# screen is $1 (WIDTHxHEIGHT); answers its exit status.
rerun_in_x_session() {
  local screen="$1"
  shift
  KAVRIN_X_SESSION="$0" xvfb-run -a -s "-screen 0 ${screen}x24" bash "$0" "$@"
}

if in_x_session; then
  unset QT_QPA_PLATFORM
  work="$(mktemp -d)"
  pid=""
  cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
  }
  trap cleanup EXIT
fi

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
