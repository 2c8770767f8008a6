// The main window following its entry file: a change by another program reloads the list as
// F5 does.
//
// The layer reports every change in the file's folder. The window lets a burst of them settle
// (a sync writes a temporary file, then renames it over the entry file), then compares the
// file's stamp with the one noted before the last load: the window's own rewrite, loaded
// again by its command, and the other files of the folder load nothing. A reload never runs
// inside a loop of the main window's (a modal window, a message box, a file dialog): the
// command under way would find its table changed under it. It is owed then, and runs once the
// message that started the loop is over.
#include "app/main_window.h"
#include "store/data_file.h"
#include "store/file_stamp.h"

namespace {
constexpr ULONG settleTimer = 1;       // restarted by each change: the burst is over
constexpr ULONG settleMilliseconds = 250;
constexpr ULONG longestWaitTimer = 2;  // started by a burst's first change: changes that never
constexpr ULONG longestWaitMilliseconds = 750;  // stop still reload within a second

HWND watchingWindow;     // the client whose file is watched; 0 when none is
bool settling;           // a change was seen and its reload has not run yet
bool reloadOwed;         // a reload came due while a loop of the main window's ran
int clientMessageDepth;  // client messages under way, the outermost first
FileStamp loadedStamp;   // the file just before the list's last load

void stopSettling(HWND window) {
  const HAB anchor = WinQueryAnchorBlock(window);
  WinStopTimer(anchor, window, settleTimer);
  WinStopTimer(anchor, window, longestWaitTimer);
  settling = false;
}

// The window asks again for no password it was refused: the file changing under a header
// whose password the user declined shows nothing new, and the dialog does not come back
// with each change the other program makes.
void followFile(HWND window) {
  if (mainLoopRunning(window)) {
    reloadOwed = true;
    // Nothing of the main window's is under way to run it when the loop ends (a window opened
    // from elsewhere): look again once the time to settle has passed.
    if (clientMessageDepth <= 1)
      WinStartTimer(WinQueryAnchorBlock(window), window, settleTimer, settleMilliseconds);
    return;
  }
  reloadOwed = false;
  // The folder changed, the file did not: a sync may have put a conflict copy beside it.
  if (sameFileStamp(entryFileStamp(), loadedStamp))
    lookForConflictCopies(window);
  else
    reloadKeepingSelection(window);
}
}  // namespace

bool mainLoopRunning(HWND window) {
  return clientMessageDepth > 1 || !WinIsWindowEnabled(WinQueryWindow(window, QW_PARENT));
}

BOOL watchEntryFile(HWND window) {
  stopWatchingEntryFile(watchingWindow);
  // A path cut to fit names another file, which is never read.
  if (dataFilePathTooLong) return FALSE;
  watchingWindow = window;
  return WinWatchFile(window, dataFilePath);
}

void stopWatchingEntryFile(HWND window) {
  if (window == NULLHANDLE || window != watchingWindow) return;
  WinStopWatchFile(window);
  stopSettling(window);
  reloadOwed = false;
  watchingWindow = NULLHANDLE;
}

bool listFollowsFile() {
  return !settling && !reloadOwed && sameFileStamp(entryFileStamp(), loadedStamp);
}

bool fileReloadOwed() { return reloadOwed; }

void noteLoadedStamp() { loadedStamp = entryFileStamp(); }

MRESULT entryFileChanged(HWND window) {
  if (window != watchingWindow) return 0;
  const HAB anchor = WinQueryAnchorBlock(window);
  WinStartTimer(anchor, window, settleTimer, settleMilliseconds);
  if (!settling) WinStartTimer(anchor, window, longestWaitTimer, longestWaitMilliseconds);
  settling = true;
  return 0;
}

bool watchTimer(HWND window, USHORT id) {
  if (id != settleTimer && id != longestWaitTimer) return false;
  stopSettling(window);
  if (window == watchingWindow) followFile(window);
  return true;
}

void enterClientMessage() { clientMessageDepth++; }

void leaveClientMessage(HWND window) {
  if (--clientMessageDepth != 0) return;
  if (reloadOwed && window == watchingWindow) followFile(window);
  conflictLoopEnded(window);
  lockLoopEnded(window);
}
