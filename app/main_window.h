#pragma once
// The main window: the list of entry names (main_list.cpp), the menu bar (main_menu.cpp), the
// keys and the commands (main_window.cpp), the About box (about.cpp) and the start-up probe.
#include "commands/outcome.h"
#include "pm/pm.h"

extern HWND listWindow;  // the list box filling the client
extern HWND fileMenu;    // the File submenu; 0 while there is none

constexpr ULONG listWindowId = 20;
enum CommandId : USHORT {
  fileMenuId = 300,
  newCommand = 301,
  modifyCommand = 302,
  deleteCommand = 303,
  separatorId = 304,
  quitCommand = 305,
  helpMenuId = 306,
  aboutCommand = 307,
  passwordCommand = 308,
  skippedCommand = 309,
  importMenuId = 310,
  importPasteCommand = 311,
  importClipboardImageCommand = 312,
  importFileCommand = 313,
  importScreenCommand = 314,
  showQrCommand = 315,
  copyUriCommand = 316,
  exportCommand = 317,  // File > Export > Links...
  secondSeparatorId = 318,
  importBackupCommand = 319,
  exportMenuId = 320,
  exportAegisCommand = 321,
};

constexpr int titleSize = 128;  // "KAVRIN - " and the longest status text fit

constexpr char mainWindowClass[] = "TOTP.Client";
MRESULT clientWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
void refillList(HWND window, int index);
int selectedIndex();
// Loads the file again, its key following the file's password first, and selects index.
void reloadList(HWND window, int index);
// Loads the file again and selects as a command's outcome says, when it says to.
void applyOutcome(HWND window, CommandOutcome outcome);
void modifySelected(HWND window);
void deleteSelected(HWND window);
void showAbout(HWND window);
void buildMenu(HWND frame);

// Greys Modify, Delete, Show QR code and Copy URI out when there is nothing selected to act on,
// the Export submenu when there is no entry, and Skipped lines when the last load skipped none.
void enableSelectionCommands();

// Quits after the first paint when KAVRIN_EXIT_AFTER_FIRST_PAINT=1 (start-up benchmark).
void startupProbePainted(HWND client);
