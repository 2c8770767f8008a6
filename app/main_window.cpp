// The main window's client: a list box filling it (the filter line under it while a filter is
// on), the menu commands and the keys.
#include "app/main_window.h"

#include "app/settings_glue.h"

#include "commands/backup_import.h"
#include "commands/code_commands.h"
#include "commands/entry_commands.h"
#include "commands/export_commands.h"
#include "commands/import_commands.h"
#include "commands/password_change.h"
#include "store/load.h"
#include "ui/code_window.h"
#include "ui/dialog.h"
#include "ui/skipped_window.h"

HWND listWindow;
HWND fileMenu;

static MRESULT createClient(HWND window) {
  listWindow = WinCreateWindow(window, WC_LISTBOX, "", WS_VISIBLE | LS_NOADJUSTPOS, 0, 0, 0, 0,
                               window, HWND_TOP, listWindowId, nullptr, nullptr);
  filterLine = WinCreateWindow(window, WC_STATIC, "", SS_TEXT, 0, 0, 0, 0, window, HWND_TOP,
                               filterLineId, nullptr, nullptr);
  pmSetAccessibleText(listWindow, "Accounts", nullptr);  // for a screen reader: it has no label
  WinSetFocus(HWND_DESKTOP, listWindow);
  return 0;
}

// The filter line takes a line of its font and a little air; the list gives up that height
// only while a filter is on, so that the window without one looks as it always has.
static void placeChildren(LONG width, LONG height) {
  if (listWindow == NULLHANDLE) return;
  const LONG line = filterOn() ? pmLineHeight(filterLine) + 6 : 0;
  WinSetWindowPos(listWindow, NULLHANDLE, 0, line, width, height > line ? height - line : 0,
                  SWP_SIZE | SWP_MOVE);
  if (filterOn())
    WinSetWindowPos(filterLine, NULLHANDLE, 4, 0, width > 8 ? width - 8 : 0, line,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW);
  else
    WinSetWindowPos(filterLine, NULLHANDLE, 0, 0, 0, 0, SWP_HIDE);
}

void layoutClient(HWND window) {
  RECTL client;
  if (WinQueryWindowRect(window, &client)) placeChildren(client.xRight, client.yTop);
}

static MRESULT sizeClient(MPARAM mp2) {
  placeChildren(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
  return 0;
}

static MRESULT focusClient(MPARAM mp2) {
  if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, listWindow);
  return 0;
}

static void newEntry(HWND window) { applyOutcomeShowing(window, editEntry(window, -1)); }
static void changePassword(HWND window) {
  applyOutcome(window, changeMasterPassword(window, selectedIndex()));
}
static void quitProgram(HWND window) { WinPostMsg(window, WM_QUIT, MPVOID, MPVOID); }
static void importPaste(HWND window) { applyOutcome(window, importPastedUri(window)); }
static void importClipboardPicture(HWND window) {
  applyOutcome(window, importClipboardImage(window));
}
static void importFile(HWND window) { applyOutcome(window, importImageFile(window)); }
static void importScreenCodes(HWND window) { applyOutcome(window, importScreen(window)); }
static void importBackup(HWND window) { applyOutcome(window, importBackupFile(window)); }
static void showSelectedQr(HWND window) {
  applyOutcome(window, showQrCode(window, selectedIndex()));
}
static void copySelectedUri(HWND window) { applyOutcome(window, copyUri(window, selectedIndex())); }
static void exportAll(HWND window) { applyOutcome(window, exportEntries(window, selectedIndex())); }
static void exportVault(HWND window) { applyOutcome(window, exportAegis(window, selectedIndex())); }
// Locked, Lock asks for the password again.
static void lockOrUnlock(HWND window) {
  if (programLocked())
    unlockProgram(window);
  else
    lockProgram(window);
}

struct Command {
  USHORT id;
  void (*action)(HWND window);
  bool whileLocked;  // runs while the program is locked too
};
static const Command commands[] = {
    {newCommand, newEntry, false},
    {modifyCommand, modifySelected, false},
    {deleteCommand, deleteSelected, false},
    {passwordCommand, changePassword, false},
    {skippedCommand, openSkippedLinesWindow, false},
    {importPasteCommand, importPaste, false},
    {importClipboardImageCommand, importClipboardPicture, false},
    {importFileCommand, importFile, false},
    {importScreenCommand, importScreenCodes, false},
    {importBackupCommand, importBackup, false},
    {showQrCommand, showSelectedQr, false},
    {copyUriCommand, copySelectedUri, false},
    {exportCommand, exportAll, false},
    {exportAegisCommand, exportVault, false},
    {mergeCommand, mergeConflicts, false},
    {lockCommand, lockOrUnlock, true},
    {preferencesCommand, editPreferences, true},
    {quitCommand, quitProgram, true},
    {aboutCommand, showAbout, true},
};

static MRESULT runCommand(HWND window, USHORT id) {
  for (const Command &command : commands)
    if (command.id == id && (command.whileLocked || !programLocked())) command.action(window);
  return 0;
}

// Enter or a double click on a name opens its code window.
static MRESULT listControl(HWND window, MPARAM mp1) {
  if (SHORT1FROMMP(mp1) != listWindowId || SHORT2FROMMP(mp1) != LN_ENTER) return 0;
  if (programLocked()) {
    unlockProgram(window);
    return 0;
  }
  applyOutcome(window, showEntryCode(window, selectedIndex()));
  return 0;
}

static MRESULT initMenu(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (SHORT1FROMMP(mp1) == fileMenuId && fileMenu != NULLHANDLE) enableSelectionCommands();
  return WinDefWindowProc(window, message, mp1, mp2);
}

// The reload the watch makes when another program changed the file, asking for any password.
// F5 keeps the position, as it always has; the watch's reload, which the user did not ask for,
// keeps the account.
static void reloadKey(HWND window, USHORT) { reloadList(window, selectedIndex()); }
static void newEntryKey(HWND window, USHORT) { newEntry(window); }
static void deleteKey(HWND window, USHORT) { deleteSelected(window); }
static void modifyKey(HWND window, USHORT) { modifySelected(window); }

static const WindowKey mainKeys[] = {
    {VK_INSERT, newEntryKey},
    {VK_DELETE, deleteKey},
    {VK_F2, modifyKey},
    {VK_F5, reloadKey},
};

// The list after the filter changed: the selected account stays selected while the filter
// shows it, else the first name shown is; the line shows or hides with the filter.
static void filterChanged(HWND window) {
  const int index = selectedIndex();
  const bool keep = index >= 0 && index < entryTable.count &&
                    (!filterOn() || nameMatchesFilter(entryTable.entries[index]));
  layoutClient(window);
  refillList(window, keep ? index : 0);
}

static void clearFilterKey(HWND window, USHORT) {
  clearFilter();
  filterChanged(window);
}
static void takeBackKey(HWND window, USHORT) {
  takeBackFromFilter();
  filterChanged(window);
}

// Only while a filter is on: without one, Esc and Backspace do what they did before.
static const WindowKey filterKeys[] = {
    {VK_ESC, clearFilterKey},
    {VK_BACKSPACE, takeBackKey},
};

// A character typed joins the filter: letters, digits and the other printable characters, Space
// only once a filter is on (before, it is the list's). False leaves the key to the list.
static bool typeIntoFilter(HWND window, MPARAM mp1, MPARAM mp2) {
  const USHORT flags = SHORT1FROMMP(mp1);
  const USHORT character = SHORT1FROMMP(mp2);
  const bool typed = (flags & KC_CHAR) && !(flags & (KC_CTRL | KC_ALT | KC_KEYUP)) &&
                     character >= 0x20 && character != 0x7F;
  const bool space = (flags & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE;
  if (!typed || ((flags & KC_VIRTUALKEY) && !space) || (space && !filterOn())) return false;
  if (addToFilter(character)) filterChanged(window);
  return true;
}

// Ctrl+L: the list box leaves letters with Ctrl to its owner.
static bool lockKey(MPARAM mp1, MPARAM mp2) {
  const USHORT flags = SHORT1FROMMP(mp1);
  const USHORT character = SHORT1FROMMP(mp2);
  return (flags & KC_CHAR) && (flags & KC_CTRL) && !(flags & (KC_ALT | KC_KEYUP)) &&
         (character == 'l' || character == 'L');
}

// Locked, the keys that would act on the list ask for the password instead.
static bool lockedKey(HWND window, MPARAM mp1, MPARAM mp2) {
  if (!programLocked()) return false;
  const USHORT flags = SHORT1FROMMP(mp1);
  const USHORT key = SHORT2FROMMP(mp2);
  if ((flags & KC_VIRTUALKEY) && !(flags & KC_KEYUP) &&
      (key == VK_F5 || key == VK_NEWLINE || key == VK_ENTER))
    unlockProgram(window);
  return (flags & KC_VIRTUALKEY) && (key == VK_INSERT || key == VK_DELETE || key == VK_F2 ||
                                     key == VK_F5 || key == VK_NEWLINE || key == VK_ENTER);
}

// The shift states are not looked at: Shift+Del is Del and Ctrl+F2 is F2.
static MRESULT clientKey(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (lockKey(mp1, mp2)) {
    lockOrUnlock(window);
    return MRFROMLONG(TRUE);
  }
  if (lockedKey(window, mp1, mp2)) return MRFROMLONG(TRUE);
  if (runKeyTable(window, mp1, mp2, mainKeys)) return MRFROMLONG(TRUE);
  if (filterOn() && runKeyTable(window, mp1, mp2, filterKeys)) return MRFROMLONG(TRUE);
  if (!programLocked() && typeIntoFilter(window, mp1, mp2)) return MRFROMLONG(TRUE);
  return WinDefWindowProc(window, message, mp1, mp2);
}

// The list covers the client, so painting is the default's; the first paint is noted for the
// start-up benchmark.
static MRESULT paintClient(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  MRESULT result = WinDefWindowProc(window, message, mp1, mp2);
  startupProbePainted(window);
  return result;
}

static MRESULT stopWatching(HWND window) {
  stopWatchingEntryFile(window);
  return 0;
}

static MRESULT clientTimer(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (watchTimer(window, SHORT1FROMMP(mp1))) return 0;
  if (lockTimer(window, SHORT1FROMMP(mp1))) return 0;
  return WinDefWindowProc(window, message, mp1, mp2);
}

// WM_CLOSE is left to the default, which posts WM_QUIT and so ends the program.
static MRESULT clientMessage(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CREATE: return createClient(window);
    case WM_DESTROY: return stopWatching(window);
    case WM_SIZE: return sizeClient(mp2);
    case WM_SETFOCUS: return focusClient(mp2);
    case WM_COMMAND: return runCommand(window, SHORT1FROMMP(mp1));
    case WM_CONTROL: return listControl(window, mp1);
    case WM_INITMENU: return initMenu(window, message, mp1, mp2);
    case WM_CHAR: return clientKey(window, message, mp1, mp2);
    case WM_PAINT: return paintClient(window, message, mp1, mp2);
    case WM_FILECHANGED: return entryFileChanged(window);
    case WM_TIMER: return clientTimer(window, message, mp1, mp2);
    case WM_CONFLICTNOTICE: return askAboutConflictCopy(window);
    case WM_SESSIONLOCKED: return sessionLocked(window);
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}

// Counted, so that a reload that came due inside a loop a message started (a modal window, a
// message box) runs once that message is over.
MRESULT clientWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  enterClientMessage();
  const MRESULT result = clientMessage(window, message, mp1, mp2);
  leaveClientMessage(window);
  return result;
}
