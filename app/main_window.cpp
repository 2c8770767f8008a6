// The main window's client: a list box filling it, the menu commands and the keys.
#include "app/main_window.h"

#include "commands/backup_import.h"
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
  pmSetAccessibleText(listWindow, "Accounts", nullptr);  // for a screen reader: it has no label
  WinSetFocus(HWND_DESKTOP, listWindow);
  return 0;
}

static MRESULT sizeClient(MPARAM mp2) {
  if (listWindow != NULLHANDLE)
    WinSetWindowPos(listWindow, NULLHANDLE, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2),
                    SWP_SIZE | SWP_MOVE);
  return 0;
}

static MRESULT focusClient(MPARAM mp2) {
  if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, listWindow);
  return 0;
}

static void newEntry(HWND window) { applyOutcome(window, editEntry(window, -1)); }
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

struct Command {
  USHORT id;
  void (*action)(HWND window);
};
static const Command commands[] = {
    {newCommand, newEntry},
    {modifyCommand, modifySelected},
    {deleteCommand, deleteSelected},
    {passwordCommand, changePassword},
    {skippedCommand, openSkippedLinesWindow},
    {importPasteCommand, importPaste},
    {importClipboardImageCommand, importClipboardPicture},
    {importFileCommand, importFile},
    {importScreenCommand, importScreenCodes},
    {importBackupCommand, importBackup},
    {showQrCommand, showSelectedQr},
    {copyUriCommand, copySelectedUri},
    {exportCommand, exportAll},
    {exportAegisCommand, exportVault},
    {mergeCommand, mergeConflicts},
    {quitCommand, quitProgram},
    {aboutCommand, showAbout},
};

static MRESULT runCommand(HWND window, USHORT id) {
  for (const Command &command : commands)
    if (command.id == id) command.action(window);
  return 0;
}

// Enter or a double click on a name opens its code window.
static MRESULT listControl(HWND window, MPARAM mp1) {
  if (SHORT1FROMMP(mp1) != listWindowId || SHORT2FROMMP(mp1) != LN_ENTER) return 0;
  const int index = selectedIndex();
  if (index >= 0 && index < entryTable.count) openCodeWindow(window, entryTable.entries[index]);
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

// The shift states are not looked at: Shift+Del is Del and Ctrl+F2 is F2.
static MRESULT clientKey(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (runKeyTable(window, mp1, mp2, mainKeys)) return MRFROMLONG(TRUE);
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
