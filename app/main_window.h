#pragma once
// The main window: the list of entry names (main_list.cpp), the menu bar (main_menu.cpp), the
// keys and the commands (main_window.cpp), the About box (about.cpp) and the start-up probe.
#include "commands/outcome.h"
#include "pm/pm.h"
#include "store/entry.h"
#include "store/entry_rules.h"

extern HWND listWindow;  // the list box filling the client, less the filter line while it shows
extern HWND filterLine;  // the static text under the list that shows the filter typed
extern HWND fileMenu;    // the File submenu; 0 while there is none

constexpr ULONG listWindowId = 20;
constexpr ULONG filterLineId = 21;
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
  mergeCommand = 322,  // File > Merge sync conflicts...
  lockCommand = 323,         // File > Lock, Ctrl+L; while locked, asks for the password again
  preferencesCommand = 324,  // File > Preferences...
};

// Posted to the client when a look found a conflict copy not yet told of.
constexpr ULONG WM_CONFLICTNOTICE = WM_USER + 1;

constexpr int titleSize = 128;  // "KAVRIN - " and the longest status text fit

constexpr char mainWindowClass[] = "TOTP.Client";
MRESULT clientWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
// Fills the list with the names the filter lets through and selects the row of the entry at
// index, or where the filter hides it the next shown after it, else the last shown.
void refillList(HWND window, int index);
// The entry (its index in entryTable) on the selected row; -1 when no row is selected.
int selectedIndex();
// Loads the file again, its key following the file's password first, and selects index.
void reloadList(HWND window, int index);
// The reload when another program changed the file: reloadList keeping the selected account by
// its name, or where the name is gone, its position; a password the user declined for the
// file's header is not asked again (followFileKey's askAgain).
void reloadKeepingSelection(HWND window);
// Every load that the list shows ends here (start-up, F5, a command's, the watch's): the list
// refilled with index selected. What must follow each load belongs here.
void listLoaded(HWND window, int index);

// ---- Following the entry file (entry_watch.cpp) -----------------------------------------
// Another program's change of the file (kavrin-cli, an editor, a sync) reloads the list as F5
// does, once the change settles; while a window of the main one's is up (a modal window, a
// message box, a file dialog), the reload waits until it closes.
// Watches dataFilePath for the main window's client; FALSE when not even its folder exists.
BOOL watchEntryFile(HWND window);
void stopWatchingEntryFile(HWND window);
// Whether the list shows the file as it is now: no change waits to settle, no reload is owed,
// and the file is as it was before the last load.
bool listFollowsFile();
// Whether a reload waits for a window of the main one's to close.
bool fileReloadOwed();
// Notes what the file is just before a load, so that a change is known from a file unchanged
// since (the window's own rewrite, another file of the folder).
void noteLoadedStamp();
// The client procedure's part: WM_FILECHANGED and the watch's WM_TIMER, and around every
// message whether a loop of the main window's runs inside it (a reload owed waits for it).
MRESULT entryFileChanged(HWND window);
bool watchTimer(HWND window, USHORT id);  // false for a timer that is not the watch's
void enterClientMessage();
void leaveClientMessage(HWND window);
// ---- Sync conflict copies (conflict_notice.cpp) ----------------------------------------
// Looks for the entry file's conflict copies (after each load, and when the watch saw the
// folder change) and posts WM_CONFLICTNOTICE when one was not told of yet in this run.
void lookForConflictCopies(HWND window);
// WM_CONFLICTNOTICE: "A sync conflict copy of this file was found: <name>. Merge it now?",
// once for each copy; Yes merges as the menu item does. Inside a loop of the main window's
// it waits until that loop's message is over (conflictLoopEnded).
MRESULT askAboutConflictCopy(HWND window);
void conflictLoopEnded(HWND window);
// Whether any conflict copy of the entry file is there now: the menu item is enabled then.
bool conflictCopiesPresent();
// File > Merge sync conflicts...; every copy there counts as told of from then on.
void mergeConflicts(HWND window);
// Whether a loop of the main window's runs inside the message under way (a modal window, a
// message box, a file dialog).
bool mainLoopRunning(HWND window);

// ---- Finding an account by typing (list_filter.cpp, the keys in main_window.cpp) ---------
// Typing into the list narrows it to the names that contain the typed text; every refill and
// so every reload keeps the filter. Esc clears it, Backspace takes a character back.
constexpr size_t maxFilterLength = maxNameLength;  // bytes: no longer text is in a name
constexpr int filterLineSize = 96;                 // "Find: ", the text, the no-match note
bool filterOn();
// Whether the name contains the filter's text, ASCII letters in either case.
bool nameMatchesFilter(const Entry &entry);
// A character typed (a UTF-16 unit, as WM_CHAR carries it) joins the filter; false when it
// does not fit or is half of a surrogate pair.
bool addToFilter(USHORT character);
void takeBackFromFilter();
void clearFilter();
// The line's text for a filtered list of that many shown rows: "Find: bank", or
// "Find: xyz - no name contains it".
void showFilterLine(int shown);
// Places the list and, while a filter is on, the filter line under it, in the client's size.
void layoutClient(HWND window);

// ---- The lock (lock.cpp) -----------------------------------------------------------------
// With a master password in force: the key wiped (a hash of it kept to check the password
// given to unlock), the list emptied, the title "KAVRIN - Locked", and the password window;
// the right password loads the list again with the selection it had, Cancel keeps it locked.
// Inside a loop of the main window's, every window over it closes as if cancelled first and
// the lock follows once the command under way is over.
void lockProgram(HWND window);
bool programLocked();
// Whether File > Lock means anything: a master password is in force, or the program is locked.
bool lockAvailable();
// While locked: asks for the password again (File > Lock, Ctrl+L, F5, Enter).
void unlockProgram(HWND window);
// After the outermost client message: a lock owed runs now.
void lockLoopEnded(HWND window);
// Starts (or stops, for 0 minutes) the idle lock's timer on the client.
void startIdleWatch(HWND window);
bool lockTimer(HWND window, USHORT id);  // false for a timer that is not the idle lock's
MRESULT sessionLocked(HWND window);       // WM_SESSIONLOCKED: a lock when the settings ask
// The length of an idle minute: tests shorten it.
extern unsigned long idleLockUnitMilliseconds;

// Loads the file again and selects as a command's outcome says, when it says to.
void applyOutcome(HWND window, CommandOutcome outcome);
// applyOutcome for New and Modify: an account the user just named that the filter would hide
// clears the filter, so that they see what they made.
void applyOutcomeShowing(HWND window, CommandOutcome outcome);
void modifySelected(HWND window);
void deleteSelected(HWND window);
void showAbout(HWND window);
void buildMenu(HWND frame);

// Greys Modify, Delete, Show QR code and Copy URI out when there is nothing selected to act on,
// the Export submenu when there is no entry, Skipped lines when the last load skipped none, and
// Merge sync conflicts when the entry file has no conflict copy.
void enableSelectionCommands();

// Quits after the first paint when KAVRIN_EXIT_AFTER_FIRST_PAINT=1 (start-up benchmark).
void startupProbePainted(HWND client);
