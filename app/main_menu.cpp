// The menu bar, built at run time: the program has no resources. The key names after the
// tabs are labels only; the keys themselves come to the client as WM_CHAR.
#include <initializer_list>
#include <iterator>

#include "app/main_window.h"
#include "store/load.h"
#include "store/skipped_lines.h"

struct MenuRow {
  USHORT id;
  USHORT style;
  PCSZ text;
};
// Password, Preferences and Lock come before Quit, whatever their ids say. The Import and Export rows are submenus.
static const MenuRow fileRows[] = {
    {newCommand, MIS_TEXT, "~New\tIns"},
    {modifyCommand, MIS_TEXT, "~Modify\tF2"},
    {deleteCommand, MIS_TEXT, "~Delete\tDel"},
    {separatorId, MIS_SEPARATOR, nullptr},
    {importMenuId, MIS_SUBMENU, "~Import"},
    {showQrCommand, MIS_TEXT, "Show Q~R code"},
    {copyUriCommand, MIS_TEXT, "~Copy URI"},
    {exportMenuId, MIS_SUBMENU, "~Export"},
    {secondSeparatorId, MIS_SEPARATOR, nullptr},
    {skippedCommand, MIS_TEXT, "~Skipped lines..."},
    {mergeCommand, MIS_TEXT, "Mer~ge sync conflicts..."},
    {passwordCommand, MIS_TEXT, "~Password..."},
    {preferencesCommand, MIS_TEXT, "Pre~ferences..."},
    {lockCommand, MIS_TEXT, "~Lock\tCtrl+L"},
    {quitCommand, MIS_TEXT, "~Quit"},
};

static const MenuRow importRows[] = {
    {importPasteCommand, MIS_TEXT, "~Paste URI"},
    {importClipboardImageCommand, MIS_TEXT, "QR code from clipboard ~image"},
    {importFileCommand, MIS_TEXT, "QR code from ~file..."},
    {importScreenCommand, MIS_TEXT, "~Scan screen"},
    {importBackupCommand, MIS_TEXT, "~Backup file..."},
};

static const MenuRow exportRows[] = {
    {exportCommand, MIS_TEXT, "~Links..."},
    {exportAegisCommand, MIS_TEXT, "~Aegis vault..."},
};

struct Submenu {
  USHORT id;
  const MenuRow *rows;
  int count;
};
static const Submenu fileSubmenus[] = {
    {importMenuId, importRows, int(std::size(importRows))},
    {exportMenuId, exportRows, int(std::size(exportRows))},
};

static MRESULT insertItem(HWND menu, USHORT id, USHORT style, HWND submenu, PCSZ text) {
  MENUITEM item{MIT_END, style, 0, id, submenu, 0};
  return WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&item), MPFROMP(text));
}

static void addMenuItem(HWND menu, USHORT id, USHORT style, PCSZ text) {
  insertItem(menu, id, style, NULLHANDLE, text);
}

static HWND createSubmenu(HWND menuBar, USHORT id) {
  return WinCreateWindow(menuBar, WC_MENU, "", 0, 0, 0, 0, 0, menuBar, HWND_TOP, id, nullptr,
                         nullptr);
}

void buildMenu(HWND frame) {
  const HWND menuBar = WinCreateWindow(frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0,
                                       frame, HWND_TOP, FID_MENU, nullptr, nullptr);
  fileMenu = menuBar != NULLHANDLE ? createSubmenu(menuBar, fileMenuId) : NULLHANDLE;
  if (menuBar == NULLHANDLE || fileMenu == NULLHANDLE) return;  // the keys still work
  for (const MenuRow &row : fileRows) {
    if (row.style != MIS_SUBMENU) {
      addMenuItem(fileMenu, row.id, row.style, row.text);
      continue;
    }
    for (const Submenu &items : fileSubmenus) {
      if (items.id != row.id) continue;
      const HWND submenu = createSubmenu(fileMenu, row.id);
      if (submenu == NULLHANDLE) continue;
      for (int i = 0; i < items.count; i++)
        addMenuItem(submenu, items.rows[i].id, items.rows[i].style, items.rows[i].text);
      insertItem(fileMenu, row.id, MIS_SUBMENU, submenu, row.text);
    }
  }
  insertItem(menuBar, fileMenuId, MIS_SUBMENU, fileMenu, "~File");

  const HWND helpMenu = createSubmenu(menuBar, helpMenuId);
  if (helpMenu != NULLHANDLE) {
    addMenuItem(helpMenu, aboutCommand, MIS_TEXT, "~About...");
    insertItem(menuBar, helpMenuId, MIS_SUBMENU, helpMenu, "~Help");
  }
  WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), MPVOID);
}

// What a lock greys out; each is enabled again as the menu opens unlocked.
static const USHORT lockedCommands[] = {newCommand,     modifyCommand,   deleteCommand,
                                        importMenuId,   showQrCommand,   copyUriCommand,
                                        exportMenuId,   skippedCommand,  mergeCommand,
                                        passwordCommand};

// Evaluated each time the File menu is about to open, since the selection and table change.
void enableSelectionCommands() {
  // Locked, only Lock (which asks for the password again), Preferences and Quit are left.
  WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(lockCommand, TRUE),
             MPFROM2SHORT(MIA_DISABLED, lockAvailable() ? 0 : MIA_DISABLED));
  if (programLocked()) {
    for (USHORT id : lockedCommands)
      WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                 MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    return;
  }
  WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(passwordCommand, TRUE),
             MPFROM2SHORT(MIA_DISABLED, 0));
  WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(newCommand, TRUE),
             MPFROM2SHORT(MIA_DISABLED, 0));
  WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(importMenuId, TRUE),
             MPFROM2SHORT(MIA_DISABLED, 0));
  const bool disable = selectedIndex() < 0 || entryTable.count <= 0;
  const USHORT value = disable ? MIA_DISABLED : 0;
  WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(modifyCommand, TRUE),
             MPFROM2SHORT(MIA_DISABLED, value));
  for (USHORT id : {deleteCommand, showQrCommand, copyUriCommand})
    WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_DISABLED, value));
  WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(exportMenuId, TRUE),
             MPFROM2SHORT(MIA_DISABLED, entryTable.count <= 0 ? MIA_DISABLED : 0));
  const bool noneSkipped = skippedLines.count == 0 && skippedLines.more == 0;
  WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(skippedCommand, TRUE),
             MPFROM2SHORT(MIA_DISABLED, noneSkipped ? MIA_DISABLED : 0));
  // Looked for now: a copy may have come or gone since the last load.
  WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(mergeCommand, TRUE),
             MPFROM2SHORT(MIA_DISABLED, conflictCopiesPresent() ? 0 : MIA_DISABLED));
}
