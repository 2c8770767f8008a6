// KAVRIN: time-based one-time passwords for the accounts of one entry file.
#include <cstdio>

#include "app/startup.h"

int main(int argc, char **argv) {
  // The toolkit would abort without a word; say what is missing and how to get on.
  if (!pmDisplayAvailable()) {
    fputs(
        "kavrin: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
        "Start it on a desktop, or under a virtual X server:\n"
        "  xvfb-run -a tools/run.sh totp.txt\n",
        stderr);
    return 1;
  }
  return runProgram(argc, argv);
}
