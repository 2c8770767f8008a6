// Start-up measurement: with KAVRIN_EXIT_AFTER_FIRST_PAINT=1 the program quits right after the
// main window's first paint, so that a benchmark can time a launch up to what the user sees.
#include <cstdlib>
#include <cstring>

#include "app/main_window.h"

static bool firstPaintSeen;

void startupProbePainted(HWND client) {
  if (firstPaintSeen) return;
  firstPaintSeen = true;
  const char *exitAfter = getenv("KAVRIN_EXIT_AFTER_FIRST_PAINT");
  if (exitAfter != nullptr && strcmp(exitAfter, "1") == 0)
    WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
}
