// The "Skipped lines" window: one row for each line the loader recorded, then how many more it
// only counted. Nothing to choose in it: Enter, Esc and OK all close it.
#include "ui/skipped_window.h"

#include <cstdio>

#include "ui/dialog.h"
#include "ui/modal.h"

namespace {
constexpr int rowSize = 160;  // "Line ", ten digits, a 47-character name and the longest reason
constexpr LONG listMargin = 8;

void closeSkipped(HWND, USHORT) { modalDone = true; }

void nextControl(HWND window, USHORT flags) {
  static const ULONG order[] = {skippedListId, DID_OK};
  cycleFocus(window, order, 2, (flags & KC_SHIFT) != 0);
}
void previousControl(HWND window, USHORT) { nextControl(window, KC_SHIFT); }

const WindowKey skippedKeys[] = {
    {VK_NEWLINE, closeSkipped}, {VK_ENTER, closeSkipped},      {VK_ESC, closeSkipped},
    {VK_TAB, nextControl},      {VK_BACKTAB, previousControl},
};

void fillRows(HWND list) {
  char row[rowSize];
  for (int i = 0; i < skippedLines.count; i++) {
    skippedLineRow(skippedLines.lines[i], row, sizeof row);
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(row));
  }
  if (skippedLines.more > 0) {
    snprintf(row, sizeof row, "... and %ld more", static_cast<long>(skippedLines.more));
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(row));
  }
  if (skippedLines.count > 0) WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
}

MRESULT createSkipped(HWND window) {
  const HWND list = WinCreateWindow(window, WC_LISTBOX, "", WS_VISIBLE | LS_NOADJUSTPOS, 0, 0, 0, 0,
                                    window, HWND_TOP, skippedListId, nullptr, nullptr);
  WinCreateWindow(window, WC_BUTTON, "OK", WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT, 0, 0, 0, 0,
                  window, HWND_TOP, DID_OK, nullptr, nullptr);
  fillRows(list);
  return 0;
}

// The list above a centred OK button.
MRESULT placeSkipped(HWND window, LONG width, LONG height) {
  const HWND list = WinWindowFromID(window, skippedListId);
  const HWND ok = WinWindowFromID(window, DID_OK);
  if (list == NULLHANDLE || ok == NULLHANDLE) return 0;
  const LONG listBottom = buttonBottom + buttonHeight + listMargin;
  WinSetWindowPos(list, HWND_TOP, listMargin, listBottom, width - 2 * listMargin,
                  height - listBottom - listMargin, SWP_MOVE | SWP_SIZE);
  WinSetWindowPos(ok, HWND_TOP, (width - buttonWidth) / 2, buttonBottom, buttonWidth, buttonHeight,
                  SWP_MOVE | SWP_SIZE);
  return 0;
}

MRESULT focusList(HWND window, MPARAM mp2) {
  if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, WinWindowFromID(window, skippedListId));
  return 0;
}

MRESULT skippedKey(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (runKeyTable(window, mp1, mp2, skippedKeys)) return MRFROMLONG(TRUE);
  return WinDefWindowProc(window, message, mp1, mp2);
}
}  // namespace


void openSkippedLinesWindow(HWND window) {
  runModalWindow(window, "TOTP.Skipped", "Skipped lines", 460, 260);
}

MRESULT skippedWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CREATE: return createSkipped(window);
    case WM_SIZE: return placeSkipped(window, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case WM_SETFOCUS: return focusList(window, mp2);
    case WM_COMMAND: modalDone = true; return 0;  // OK, the only button
    case WM_CONTROL:
      if (SHORT2FROMMP(mp1) == LN_ENTER) modalDone = true;
      return 0;
    case WM_CLOSE: modalDone = true; return 0;  // never the default: it would quit
    case WM_CHAR: return skippedKey(window, message, mp1, mp2);
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}
