// The import window: a row for each account found, OK to add those marked "add", Cancel to
// add none. Nothing is written here; the command does that once OK was chosen.
#include "transfer/import_list.h"
#include "transfer/import_plan.h"
#include "ui/import_window.h"

#include <cstdio>

#include "ui/dialog.h"
#include "ui/modal.h"

namespace {
constexpr int rowSize = 200;  // a 47-byte name, the place and the longest reason
constexpr LONG listMargin = 8;
constexpr LONG windowWidth = 520, windowHeight = 300;

const ImportList *shownList;  // the list while the window is up
bool importChosen;            // OK was chosen

void acceptImport(HWND, USHORT) { importChosen = modalDone = true; }
void cancelImport(HWND, USHORT) { modalDone = true; }

void nextControl(HWND window, USHORT flags) {
  static const ULONG order[] = {importListId, DID_OK, DID_CANCEL};
  cycleFocus(window, order, 3, (flags & KC_SHIFT) != 0);
}
void previousControl(HWND window, USHORT) { nextControl(window, KC_SHIFT); }

// Enter on Cancel cancels, as in the other windows; anywhere else it is OK.
void enterKey(HWND window, USHORT flags) {
  if (WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(window, DID_CANCEL))
    cancelImport(window, flags);
  else
    acceptImport(window, flags);
}

const WindowKey importKeys[] = {
    {VK_NEWLINE, enterKey}, {VK_ENTER, enterKey},          {VK_ESC, cancelImport},
    {VK_TAB, nextControl},  {VK_BACKTAB, previousControl},
};

void fillRows(HWND list) {
  char row[rowSize];
  for (int i = 0; i < shownList->count; i++) {
    importRow(shownList->items[i], i, row, sizeof row);
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(row));
  }
  if (shownList->more > 0) {
    snprintf(row, sizeof row, "... and %ld more, not read: import them in smaller groups",
             static_cast<long>(shownList->more));
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(row));
  }
  if (shownList->count > 0) WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
}

MRESULT createImport(HWND window) {
  const HWND list = WinCreateWindow(window, WC_LISTBOX, "", WS_VISIBLE | LS_NOADJUSTPOS, 0, 0, 0, 0,
                                    window, HWND_TOP, importListId, nullptr, nullptr);
  WinCreateWindow(window, WC_BUTTON, "OK", WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT, 0, 0, 0, 0,
                  window, HWND_TOP, DID_OK, nullptr, nullptr);
  WinCreateWindow(window, WC_BUTTON, "Cancel", WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, window,
                  HWND_TOP, DID_CANCEL, nullptr, nullptr);
  fillRows(list);
  return 0;
}

// The list above OK and Cancel.
MRESULT placeImport(HWND window, LONG width, LONG height) {
  const HWND list = WinWindowFromID(window, importListId);
  if (list == NULLHANDLE) return 0;
  const LONG listBottom = buttonBottom + buttonHeight + listMargin;
  WinSetWindowPos(list, HWND_TOP, listMargin, listBottom, width - 2 * listMargin,
                  height - listBottom - listMargin, SWP_MOVE | SWP_SIZE);
  placeOkCancel(window, width);
  return 0;
}

MRESULT focusList(HWND window, MPARAM mp2) {
  if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, WinWindowFromID(window, importListId));
  return 0;
}

MRESULT importCommand(HWND window, USHORT id) {
  if (id == DID_OK) acceptImport(window, 0);
  if (id == DID_CANCEL) cancelImport(window, 0);
  return 0;
}

MRESULT importKey(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (runKeyTable(window, mp1, mp2, importKeys)) return MRFROMLONG(TRUE);
  return WinDefWindowProc(window, message, mp1, mp2);
}
}  // namespace

void importRow(const ImportItem &item, int index, char *row, size_t size) {
  char action[rowSize];
  importActionText(item, action, sizeof action);
  if (item.account.name[0] != '\0')
    snprintf(row, size, "%s: %s", item.account.name, action);
  else
    snprintf(row, size, "Account %d: %s", index + 1, action);
}

bool runImportWindow(HWND window, const ImportList &list) {
  shownList = &list;
  importChosen = false;
  runModalWindow(window, "TOTP.Import", "Import accounts", windowWidth, windowHeight);
  shownList = nullptr;
  return importChosen;
}

MRESULT importWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CREATE: return createImport(window);
    case WM_SIZE: return placeImport(window, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case WM_SETFOCUS: return focusList(window, mp2);
    case WM_COMMAND: return importCommand(window, SHORT1FROMMP(mp1));
    case WM_CONTROL:  // Enter in the list is OK, as it is anywhere but on Cancel
      if (SHORT2FROMMP(mp1) == LN_ENTER) acceptImport(window, 0);
      return 0;
    case WM_CLOSE: modalDone = true; return 0;  // never the default: it would quit
    case WM_CHAR: return importKey(window, message, mp1, mp2);
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}
