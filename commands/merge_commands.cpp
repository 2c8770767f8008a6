// The merge of conflict copies from the window, in kavrin-cli merge's order of calls: find,
// inspect, ask a copy's own password where needed, read, plan against the file as it is now,
// list, write in one rewrite, remove what was merged whole.
#include "commands/merge_commands.h"

#include <cstdio>
#include <cstring>

#include "commands/file_key.h"
#include "commands/save_error.h"
#include "otp/wipe.h"
#include "store/conflict_copies.h"
#include "store/data_file.h"
#include "store/file_stamp.h"
#include "store/load.h"
#include "store/whole_names.h"
#include "transfer/merge_plan.h"
#include "transfer/merge_read.h"
#include "transfer/merge_write.h"
#include "ui/merge_window.h"
#include "ui/modal.h"
#include "ui/password_window.h"
#include "ui/wait_pointer.h"

MergeList mergeList;

namespace {
ConflictCopies found;  // large: kept out of the stack

constexpr char copyPasswordTitle[] = "Password of the conflict copy";

void showSearchError(HWND owner, ConflictSearch result) {
  const char *why = "";
  switch (result) {
    case ConflictSearch::folderUnreadable: why = "the entry file's folder could not be read"; break;
    case ConflictSearch::pathTooLong: why = "the entry file's path is too long"; break;
    case ConflictSearch::untrustedLink:
      why = "the entry file is another user's link in a shared folder, which is not followed";
      break;
    case ConflictSearch::ok: break;
  }
  char text[160];
  snprintf(text, sizeof text, "Cannot look for sync conflict copies: %s.", why);
  showError(owner, text);
}

// Reads one copy into mergeList, asking for its own password when it is sealed under another
// one. A derivation holds the thread for a noticeable time: the wait pointer shows.
void readCopy(HWND owner, const ConflictCopy &copy) {
  const int index = inspectMergeCopy(&mergeList, copy.path);
  if (index < 0) return;
  if (mergeCopyNeedsPassword(mergeList.copies[index])) {
    char note[conflictNameSize + 64];
    snprintf(note, sizeof note, "%.120s is sealed under another password.", copy.name);
    // Not given: the copy's sealed lines are refused rows, and the copy is kept.
    const bool given = runPasswordWindow(owner, false, copyPasswordTitle, note);
    const WaitPointer wait;
    readMergeCopy(&mergeList, index, given ? passwordText : nullptr,
                  given ? strnlen(passwordText, sizeof passwordText - 1) : 0);
    wipeBytes(passwordText, sizeof passwordText);
  } else if (mergeList.copies[index].read == CopyRead::ok) {
    readMergeCopy(&mergeList, index, nullptr, 0);
  }
}

// Which copies stay, and why, once the merge is written; nothing when every copy went.
void showKeptCopies(HWND owner) {
  if (!mergeKeepsCopies(mergeList) && found.more == 0) return;
  char text[1024];
  size_t used = size_t(snprintf(text, sizeof text, "The accounts were merged.\n"));
  for (int c = 0; c < mergeList.copyCount && used < sizeof text; c++) {
    const MergeCopy &copy = mergeList.copies[c];
    if (copy.fate == CopyFate::toRemove || copy.fate == CopyFate::removed) continue;
    used += size_t(snprintf(text + used, sizeof text - used, "\n%.120s: %s.", copyNameOf(copy.path),
                            copyFateText(copy)));
  }
  // Copies past the most one merge reads were not looked at: they are all still there.
  if (found.more > 0 && used < sizeof text)
    snprintf(text + used, sizeof text - used, "\n%d more copies were not read: merge again.",
             int(found.more));
  WinMessageBox(HWND_DESKTOP, owner, text, "KAVRIN", 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
}

// Writes what the list adds and removes the copies merged whole, unless the file changed while
// the list was up: the plan was made against the file as it was.
void writeListed(HWND owner, const FileStamp &planned) {
  RewriteResult result = RewriteResult::fileChanged;
  if (sameFileStamp(entryFileStamp(), planned)) result = writeMerge(mergeList);
  if (result != RewriteResult::ok) {
    showSaveError(owner, result);  // nothing written: every copy stays
    return;
  }
  removeMergedCopies(&mergeList);
  showKeptCopies(owner);
}

// The copies found, read, planned against the file loaded afresh, listed and written on OK.
CommandOutcome mergeFound(HWND owner, int selection) {
  const FileStamp planned = entryFileStamp();
  const LoadResult loaded = loadEntries();
  if (loaded != LoadResult::ok && loaded != LoadResult::linesSkipped) {
    char text[statusTextSize];
    loadResultText(loaded, 0, text, sizeof text);
    showError(owner, text);
    return {true, selection};
  }
  const char *names[maxEntries];
  const RewriteResult named = readWholeNames(names);
  if (named != RewriteResult::ok) {
    showSaveError(owner, named);
    return {true, selection};
  }
  for (int c = 0; c < found.count; c++) readCopy(owner, found.copies[c]);
  planMerge(&mergeList, entryTable, names);
  if (!runMergeWindow(owner, mergeList)) return {true, selection};  // the file was loaded
  writeListed(owner, planned);
  return {true, selectLast};
}
}  // namespace

CommandOutcome mergeConflictCopies(HWND owner, int selection) {
  // The secrets of the copies are sealed under the file's key, and planned against its table.
  const FileKey key = followFileKey(owner);
  if (key == FileKey::cancelled) return tableEmptied;
  const ConflictSearch search = findConflictCopies(&found);
  CommandOutcome outcome = nothingChanged;
  if (search != ConflictSearch::ok) {
    showSearchError(owner, search);
  } else if (found.count == 0) {
    char text[dataFilePathSize + 64];
    snprintf(text, sizeof text, "No sync conflict copy of %.200s was found.", dataFilePath);
    showError(owner, text);
  } else {
    clearMergeList(&mergeList);
    outcome = mergeFound(owner, selection);
    clearMergeList(&mergeList);
  }
  return afterFollowing(key, outcome, selection);
}
