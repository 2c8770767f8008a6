// conflicts and merge: the sync conflict copies of the entry file, listed, and merged with the
// window's merge plan and its one rewrite.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "otp/wipe.h"
#include "store/conflict_copies.h"
#include "store/data_file.h"
#include "store/entry.h"
#include "transfer/merge_plan.h"
#include "transfer/merge_read.h"
#include "transfer/merge_write.h"

MergeList mergeList;

namespace {
ConflictCopies found;
char shown[printableSize];
char shownOther[printableSize];

const char *searchText(ConflictSearch result) {
  switch (result) {
    case ConflictSearch::folderUnreadable: return "the entry file's folder could not be read";
    case ConflictSearch::pathTooLong: return "the entry file's path is too long";
    case ConflictSearch::untrustedLink:
      return "the entry path is another user's link in a shared folder, which is not followed";
    case ConflictSearch::ok: break;
  }
  return "";
}

int findCopies() {
  const ConflictSearch result = findConflictCopies(&found);
  if (result != ConflictSearch::ok) {
    complain(conflictSearchText, searchText(result));
    return exitFailed;
  }
  if (found.foreign > 0) complain(foreignCopiesText, int(found.foreign));
  if (found.more > 0) complain(moreCopiesText, int(found.more));
  return exitOk;
}

// The copies named on the command line, each one of those found, by what it is (its device and
// inode), not by how its path is spelled; every copy found when none is named.
int chooseCopies(const Request &request, int chosen[maxConflictCopies], int *count) {
  *count = 0;
  if (request.operandCount == 0) {
    for (int c = 0; c < found.count; c++) chosen[(*count)++] = c;
    return exitOk;
  }
  for (int i = 0; i < request.operandCount; i++) {
    const char *operand = request.operands[i];
    struct stat named, each;
    int match = -1;
    for (int c = 0; match < 0 && c < found.count; c++)
      if (lstat(operand, &named) == 0 && lstat(found.copies[c].path, &each) == 0 &&
          named.st_dev == each.st_dev && named.st_ino == each.st_ino)
        match = c;
    if (match < 0) {
      char entry[printableSize];
      complain(notAConflictCopyText, printable(operand, shown), printable(dataFilePath, entry));
      return exitUsage;
    }
    bool twice = false;
    for (int k = 0; k < *count; k++) twice = twice || chosen[k] == match;
    if (!twice) chosen[(*count)++] = match;
  }
  return exitOk;
}

// Reads one copy into mergeList, its password asked when it is sealed under another one.
int readCopy(const Request &request, const ConflictCopy &copy) {
  const int index = inspectMergeCopy(&mergeList, copy.path);
  char *password = typedSecrets.password;
  int status = exitOk;
  if (mergeCopyNeedsPassword(mergeList.copies[index])) {
    char prompt[conflictNameSize + 32];
    snprintf(prompt, sizeof prompt, copyPasswordPrompt, printable(copy.name, shown));
    status = readCopyPassword(request, prompt, password);
    if (status == exitOk)
      readMergeCopy(&mergeList, index, password, strnlen(password, passwordSize - 1));
    wipeBytes(password, passwordSize);
  } else if (mergeList.copies[index].read == CopyRead::ok) {
    readMergeCopy(&mergeList, index, nullptr, 0);
  }
  const CopyRead read = mergeList.copies[index].read;
  if (status == exitOk && read != CopyRead::ok)
    complain("%s: %s", printable(copy.path, shown), copyReadText(read));
  return status;
}

// The rows of copy c, after a line naming it when several copies are merged.
bool printRows(int c) {
  bool printed = true;
  if (mergeList.copyCount > 1)
    printed = printf("# %s\n", printable(mergeList.copies[c].path, shown)) >= 0;
  char action[printableSize + 100];
  for (int i = 0; i < mergeList.count; i++) {
    const MergeItem &item = mergeList.items[i];
    if (item.copy != c) continue;
    mergeActionText(mergeList, item, printable(item.otherName, shownOther), action, sizeof action);
    if (item.account.name[0] != '\0')
      printed = printf("%s: %s\n", printable(item.account.name, shown), action) >= 0 && printed;
    else
      printed = printf("Line %ld: %s\n", long(item.lineNumber), action) >= 0 && printed;
  }
  return printed;
}

int mergeCopies(const Request &request, const int chosen[], int count) {
  int status = openEntries(request, keyForSecrets, true);
  for (int i = 0; status == exitOk && i < count; i++)
    status = readCopy(request, found.copies[chosen[i]]);
  if (status != exitOk) return status;
  const char *names[maxEntries];
  for (int i = 0; i < entryTable.count; i++) names[i] = wholeName(i);
  planMerge(&mergeList, entryTable, names);
  // Written before the rows are printed, so that a row says "add" only of what the file holds.
  if ((request.options & optDryRun) == 0) {
    status = reportRewrite(writeMerge(mergeList));
    if (status != exitOk) return status;
    removeMergedCopies(&mergeList);
  }
  for (int c = 0; c < mergeList.copyCount; c++)
    if (!printRows(c)) status = exitFailed;
  if (fflush(stdout) != 0) status = exitFailed;
  for (int c = 0; c < mergeList.copyCount; c++) {
    const MergeCopy &copy = mergeList.copies[c];
    if (copy.fate == CopyFate::toRemove || copy.fate == CopyFate::removed) continue;
    complain("%s: %s", printable(copy.path, shown), copyFateText(copy));
    status = exitFailed;
  }
  return status;
}
}  // namespace

int runConflicts(const Request &) {
  const int status = findCopies();
  if (status != exitOk) return status;
  for (int c = 0; c < found.count; c++) printf("%s\n", printable(found.copies[c].path, shown));
  return fflush(stdout) == 0 ? exitOk : exitFailed;
}

int runMerge(const Request &request) {
  int status = findCopies();
  int chosen[maxConflictCopies];
  int count = 0;
  if (status == exitOk) status = chooseCopies(request, chosen, &count);
  if (status != exitOk) return status;
  if (count == 0) {
    complain(noConflictCopiesText, printable(dataFilePath, shown));
    return exitOk;
  }
  status = mergeCopies(request, chosen, count);
  clearMergeList(&mergeList);
  // Copies past the list were not merged: they are still there.
  return status == exitOk && found.more > 0 && request.operandCount == 0 ? exitFailed : status;
}
