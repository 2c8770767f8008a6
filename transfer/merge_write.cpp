// Writing what a merge adds, in one rewrite, and removing the copies it merged whole.
#include "transfer/merge_write.h"

#include <unistd.h>

#include <cstring>

#include "otp/wipe.h"
#include "store/entry_rules.h"
#include "transfer/import_append.h"

using enum RewriteResult;

namespace {
constexpr size_t mergeLineSize = loaderLineLimit + 1;
// Global, not on the stack: every line of a merge, wiped once written.
char mergeLines[maxMergeCount][mergeLineSize];
ImportedAccount renamed;  // an addAs account under its new name, wiped after use

RewriteResult mergeLine(const MergeItem &item, char *line) {
  const ImportedAccount &account = item.account;
  const char *name = item.action == MergeAction::addAs ? item.otherName : account.name;
  if (item.sealedField[0] == '\0') {
    if (item.action != MergeAction::addAs) return importedEntryLine(account, line, mergeLineSize);
    renamed = account;
    memcpy(renamed.name, item.otherName, sizeof renamed.name);
    const RewriteResult rc = importedEntryLine(renamed, line, mergeLineSize);
    wipeBytes(&renamed, sizeof renamed);
    return rc;
  }
  char options[optionsTextSize];
  formatOptions(optionsOf(account), options, sizeof options);
  const size_t nameLength = importedNameLength(name, account.secretLength, options);
  return formatEntryLine(name, nameLength, item.sealedField, options, line, mergeLineSize)
             ? ok
             : lineTooLong;
}
}  // namespace

RewriteResult writeMerge(const MergeList &list) {
  const char *lines[maxMergeCount];
  int count = 0;
  RewriteResult rc = ok;
  for (int i = 0; rc == ok && i < list.count; i++) {
    const MergeItem &item = list.items[i];
    if (item.action != MergeAction::add && item.action != MergeAction::addAs) continue;
    rc = mergeLine(item, mergeLines[count]);
    lines[count] = mergeLines[count];
    count++;
  }
  if (rc == ok && count > 0) rc = appendLines(lines, count);
  wipeBytes(mergeLines, sizeof mergeLines[0] * size_t(count));
  return rc;
}

void removeMergedCopies(MergeList *list) {
  for (int c = 0; c < list->copyCount; c++) {
    MergeCopy &copy = list->copies[c];
    if (copy.fate != CopyFate::toRemove) continue;
    // Another sync may have put a new copy under the same name since it was read: that one
    // holds what this merge did not see.
    if (!sameConflictCopy(copy.path, copy.seen))
      copy.fate = CopyFate::keptChanged;
    else if (unlink(copy.path) != 0)
      copy.fate = CopyFate::keptRemoveFailed;
    else
      copy.fate = CopyFate::removed;
  }
}
