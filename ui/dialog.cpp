// What the windows share: the key table walk, the OK and Cancel placement, the Tab order.
#include "ui/dialog.h"

bool runKeyTable(HWND window, MPARAM mp1, MPARAM mp2, const WindowKey *keys, int count) {
  const USHORT flags = SHORT1FROMMP(mp1);
  if (!(flags & KC_VIRTUALKEY) || (flags & KC_KEYUP)) return false;
  for (int i = 0; i < count; i++) {
    if (keys[i].virtualKey != SHORT2FROMMP(mp2)) continue;
    keys[i].action(window, flags);
    return true;
  }
  return false;
}

void placeOkCancel(HWND window, LONG width) {
  HWND ok = WinWindowFromID(window, DID_OK);
  HWND cancel = WinWindowFromID(window, DID_CANCEL);
  if (ok == NULLHANDLE || cancel == NULLHANDLE) return;  // WM_SIZE before WM_CREATE ended
  WinSetWindowPos(ok, HWND_TOP, width / 2 - 86, buttonBottom, buttonWidth, buttonHeight,
                  SWP_MOVE | SWP_SIZE);
  WinSetWindowPos(cancel, HWND_TOP, width / 2 + 6, buttonBottom, buttonWidth, buttonHeight,
                  SWP_MOVE | SWP_SIZE);
}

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

HPS beginGreyPaint(HWND window, RECTL *client, LONG *lineHeight) {
  HPS ps = WinBeginPaint(window, NULLHANDLE, nullptr);
  WinQueryWindowRect(window, client);
  WinFillRect(ps, client, CLR_PALEGRAY);
  FONTMETRICS metrics{};
  GpiQueryFontMetrics(ps, sizeof metrics, &metrics);
  *lineHeight = metrics.lMaxBaselineExt + metrics.lExternalLeading;
  return ps;
}
