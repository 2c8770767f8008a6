// The list window shape: the list box and its rows, the buttons under it, and the keys that
// move between them, choose and cancel.
#include "ui/list_window.h"

#include <cstdio>

#include "ui/dialog.h"
#include "ui/modal.h"

namespace {
constexpr LONG listMargin = 8;

const ListWindow *servedList;  // the list being served: one modal window runs at a time
bool listChosen;               // OK was chosen in the window that runs

void choose(HWND, USHORT) { listChosen = modalDone = true; }
void cancel(HWND, USHORT) { modalDone = true; }

void cycle(HWND window, bool backwards) {
  const ULONG order[] = {listBoxId, DID_OK, DID_CANCEL};
  cycleFocus(window, order, servedList->withCancel ? 3 : 2, backwards);
}
void nextControl(HWND window, USHORT flags) { cycle(window, (flags & KC_SHIFT) != 0); }
void previousControl(HWND window, USHORT) { cycle(window, true); }

// Enter on Cancel cancels, as in the other windows; anywhere else it is OK.
void enterKey(HWND window, USHORT flags) {
  if (WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(window, DID_CANCEL))
    cancel(window, flags);
  else
    choose(window, flags);
}

const WindowKey listKeys[] = {
    {VK_NEWLINE, enterKey},
    {VK_ENTER, enterKey},
    {VK_TAB, nextControl},
    {VK_BACKTAB, previousControl},
};

void insertRow(HWND box, const char *text) {
  WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(text));
}

void fillRows(HWND box, const ListWindow &list) {
  char text[maxListRowSize];
  const size_t size = list.rowSize;
  const int count = list.rowCount();
  for (int i = 0; i < count; i++) {
    list.row(i, text, size);
    insertRow(box, text);
  }
  if (const long more = list.more(); more > 0) {
    snprintf(text, size, "... and %ld more%s", more, list.moreNote);
    insertRow(box, text);
  }
  if (count > 0) WinSendMsg(box, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
}

MRESULT createList(HWND window, const ListWindow &list) {
  const HWND box = WinCreateWindow(window, WC_LISTBOX, "", WS_VISIBLE | LS_NOADJUSTPOS, 0, 0, 0, 0,
                                   window, HWND_TOP, listBoxId, nullptr, nullptr);
  // The window's title is the list's label, for a screen reader.
  char title[128];
  WinQueryWindowText(WinQueryWindow(window, QW_PARENT), sizeof title, title);
  pmSetAccessibleText(box, title, nullptr);
  createButtons(window, list.withCancel);
  fillRows(box, list);
  return 0;
}

// The list above the buttons.
MRESULT placeList(HWND window, MPARAM mp2, const ListWindow &list) {
  const HWND box = WinWindowFromID(window, listBoxId);
  if (box == NULLHANDLE) return 0;  // WM_SIZE before WM_CREATE ended
  const LONG width = SHORT1FROMMP(mp2);
  const LONG height = SHORT2FROMMP(mp2);
  const LONG listBottom = buttonBottom + buttonHeight + listMargin;
  WinSetWindowPos(box, HWND_TOP, listMargin, listBottom, width - 2 * listMargin,
                  height - listBottom - listMargin, SWP_MOVE | SWP_SIZE);
  if (list.withCancel)
    placeOkCancel(window, width);
  else
    placeOk(window, width);
  return 0;
}

MRESULT listCommand(HWND window, MPARAM mp1) {
  switch (SHORT1FROMMP(mp1)) {
    case DID_OK: choose(window, 0); break;
    case DID_CANCEL: cancel(window, 0); break;
  }
  return 0;
}

// Enter or a double click on a row is OK, as Enter is anywhere but on Cancel.
MRESULT listControl(HWND window, MPARAM mp1) {
  if (SHORT2FROMMP(mp1) == LN_ENTER) choose(window, 0);
  return 0;
}
}  // namespace

bool runListWindow(HWND owner, PCSZ className, PCSZ title, LONG width, LONG height) {
  listChosen = false;
  runModalWindow(owner, className, title, width, height);
  return listChosen;
}

MRESULT listWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2, const ListWindow &list) {
  servedList = &list;
  switch (message) {
    case WM_CREATE: return createList(window, list);
    case WM_SIZE: return placeList(window, mp2, list);
    case WM_SETFOCUS: return passFocusOn(window, mp2, listBoxId);
    case WM_COMMAND: return listCommand(window, mp1);
    case WM_CONTROL: return listControl(window, mp1);
    case WM_CHAR: return modalKey(window, mp1, mp2, listKeys);
  }
  return modalDefaultProc(window, message, mp1, mp2);
}
