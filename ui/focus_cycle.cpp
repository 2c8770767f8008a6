// Tab handling for the dialogs, which move the focus themselves in a fixed order.
#include "ui/entry_editor.h"

void cycleFocus(HWND window, const ULONG *ids, int n, bool backwards) {
  if (n <= 0) return;
  // The last match wins; when none of the controls has the focus, start as if the first had.
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  int position = 0;
  for (int i = 0; i < n; i++)
    if (focus != NULLHANDLE && WinWindowFromID(window, ids[i]) == focus) position = i;
  int next = backwards ? (position + n - 1) % n : (position + 1) % n;
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(window, ids[next]));
}
