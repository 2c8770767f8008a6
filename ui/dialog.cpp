// What the modal windows share: the key table walk, the buttons and their placement, the Tab
// order, the focus passed on, the grey paint and the name cut to its row.
#include "ui/dialog.h"

#include <cstdio>
#include <cstring>

// Gives the modal windows their common keys, buttons, focus handling and painting. It keeps no
// state between calls: buttons are created without size or position, and the placing functions
// find them again by id once the window's width is known. A paint starts with beginDialogPaint,
// whose presentation space the caller draws in, hands to drawCutName and must release with
// WinEndPaint. The key walk acts on virtual keys going down, runs the first matching entry and
// returns false otherwise, so that the caller can handle the key.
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

constexpr ULONG okStyle = WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT;
constexpr ULONG cancelStyle = WS_VISIBLE | BS_PUSHBUTTON;
// The two styles differ by BS_DEFAULT alone, the 0x400 bit.
static_assert(okStyle == 0x80000400UL && cancelStyle == 0x80000000UL);

void createButtons(HWND window, bool withCancel) {
  WinCreateWindow(window, WC_BUTTON, "OK", okStyle, 0, 0, 0, 0, window, HWND_TOP, DID_OK, nullptr,
                  nullptr);
  if (withCancel)
    WinCreateWindow(window, WC_BUTTON, "Cancel", cancelStyle, 0, 0, 0, 0, window, HWND_TOP,
                    DID_CANCEL, nullptr, nullptr);
}

// At a width of 280, OK starts at 54 and Cancel at 146: 92 apart, so a buttonWidth above 92 would
// make them overlap.
void placeOkCancel(HWND window, LONG width) {
  HWND ok = WinWindowFromID(window, DID_OK);
  HWND cancel = WinWindowFromID(window, DID_CANCEL);
  if (ok == NULLHANDLE || cancel == NULLHANDLE) return;  // WM_SIZE before WM_CREATE ended
  WinSetWindowPos(ok, HWND_TOP, width / 2 - 86, buttonBottom, buttonWidth, buttonHeight,
                  SWP_MOVE | SWP_SIZE);
  WinSetWindowPos(cancel, HWND_TOP, width / 2 + 6, buttonBottom, buttonWidth, buttonHeight,
                  SWP_MOVE | SWP_SIZE);
}

void placeOk(HWND window, LONG width) {
  const HWND ok = WinWindowFromID(window, DID_OK);
  if (ok != NULLHANDLE)
    WinSetWindowPos(ok, HWND_TOP, (width - buttonWidth) / 2, buttonBottom, buttonWidth,
                    buttonHeight, SWP_MOVE | SWP_SIZE);
}

void cycleFocus(HWND window, const ULONG *ids, int n, bool backwards) {
  if (n <= 0) return;
  // The last match wins; when none of the controls has the focus, start as if the first had.
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  int position = 0;
  for (int i = 0; i < n; i++)
    if (focus != NULLHANDLE && WinWindowFromID(window, ids[i]) == focus) position = i;
  // Adding n - 1 steps back without going negative: of three controls, position 0 gives (0 + 2) %
  // 3 = 2, the last.
  int next = backwards ? (position + n - 1) % n : (position + 1) % n;
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(window, ids[next]));
}

// The low word of mp2 is nonzero when the window gains the focus; acting on a loss too would pull
// the focus back.
MRESULT passFocusOn(HWND window, MPARAM mp2, ULONG id) {
  if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, WinWindowFromID(window, id));
  return 0;
}

HPS beginDialogPaint(HWND window, RECTL *client, LONG *lineHeight) {
  HPS ps = WinBeginPaint(window, NULLHANDLE, nullptr);
  WinQueryWindowRect(window, client);
  WinFillRect(ps, client, SYSCLR_DIALOGBACKGROUND);
  if (lineHeight != nullptr) {
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(ps, sizeof metrics, &metrics);
    *lineHeight = metrics.lMaxBaselineExt + metrics.lExternalLeading;
  }
  return ps;
}

void drawCutName(HWND window, HPS ps, PCSZ name, const RECTL &row, char *shown, size_t size) {
  // On a negative result the name itself is copied, cut to size - 1 bytes.
  if (pmElideText(window, name, row.xRight - row.xLeft, shown, LONG(size)) < 0)
    snprintf(shown, size, "%s", name);
  // Compared with the text as drawn, so a name shortened by either path above is offered in full.
  pmSetToolTip(window, strcmp(shown, name) != 0 ? name : "");
  // WinDrawText takes a writable rectangle, and the caller goes on stepping its own row down.
  RECTL rectangle = row;
  WinDrawText(ps, -1, shown, &rectangle, SYSCLR_WINDOWSTATICTEXT, SYSCLR_DIALOGBACKGROUND,
              DT_CENTER | DT_VCENTER);
}
