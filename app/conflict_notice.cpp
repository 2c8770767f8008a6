// The sync conflict copies as the main window meets them: a question once for each new copy,
// after a load or when the watch saw the folder change, and File > Merge sync conflicts...
//
// The question is posted, never asked inside the load: a load may run from a reload under way
// or at start-up before the loop, and a message box there would nest in what runs. When the
// posted message arrives inside a loop of the main window's (a modal window, a message box),
// the question waits until that loop's message is over.
#include <cstdio>

#include "app/main_window.h"
#include "commands/merge_commands.h"
#include "store/conflict_copies.h"

namespace {
ConflictCopies seen;  // the copies of the last look; large, so not on the stack
ToldCopies told;      // the copies the window has told of, or merged, in this run
bool noticePosted;    // WM_CONFLICTNOTICE is in the queue
bool noticeOwed;      // it arrived while a loop of the main window's ran

void postNotice(HWND window) {
  if (noticePosted) return;
  noticePosted = WinPostMsg(window, WM_CONFLICTNOTICE, MPVOID, MPVOID);
}

// Every copy there now counts as told: a copy the merge keeps is not asked about again.
void tellAll() {
  if (findConflictCopies(&seen) == ConflictSearch::ok) firstUntoldCopy(seen, &told);
}
}  // namespace

void lookForConflictCopies(HWND window) {
  if (findConflictCopies(&seen) != ConflictSearch::ok) return;
  ToldCopies probe = told;
  // Nothing new: the copies gone are forgotten, so that a new one that the file system gives
  // a gone one's inode is still told of.
  if (firstUntoldCopy(seen, &probe) >= 0)
    postNotice(window);
  else
    told = probe;
}

MRESULT askAboutConflictCopy(HWND window) {
  noticePosted = false;
  if (mainLoopRunning(window)) {
    noticeOwed = true;
    return 0;
  }
  noticeOwed = false;
  if (findConflictCopies(&seen) != ConflictSearch::ok) return 0;
  const int index = firstUntoldCopy(seen, &told);
  if (index < 0) return 0;
  char text[conflictNameSize + 96];
  snprintf(text, sizeof text, "A sync conflict copy of this file was found: %s. Merge it now?",
           seen.copies[index].name);
  const ULONG answer =
      WinMessageBox(HWND_DESKTOP, window, text, "KAVRIN", 0, MB_YESNO | MB_QUERY | MB_MOVEABLE);
  if (answer == MBID_YES) mergeConflicts(window);
  return 0;
}

void conflictLoopEnded(HWND window) {
  if (noticeOwed) {
    noticeOwed = false;
    postNotice(window);
  }
}

bool conflictCopiesPresent() {
  return findConflictCopies(&seen) == ConflictSearch::ok && seen.count > 0;
}

void mergeConflicts(HWND window) {
  tellAll();
  applyOutcome(window, mergeConflictCopies(window, selectedIndex()));
}
