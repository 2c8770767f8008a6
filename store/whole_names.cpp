// Whole names: the lines of the entries the table cut, found again by their number and hash.
#include "store/whole_names.h"

#include <cstdio>
#include <cstring>

#include "otp/wipe.h"
#include "store/data_file.h"
#include "store/entry.h"
#include "store/entry_file.h"
#include "store/text_line.h"

namespace {
char wholeNames[maxEntries][loaderLineLimit + 1];  // the names the table cut, whole
char nameLine[loaderLineLimit + 1];                // lines on the way, secrets among them

int nextCutEntry(int from) {
  while (from < entryTable.count && !entryTable.entries[from].nameCut) from++;
  return from;
}

// Reads the lines as the loader read them, at most 511 characters each, so that a line still
// hashes as it did at the load.
RewriteResult findWholeNames(FILE *file) {
  int next = nextCutEntry(0);
  int32_t count = 0;
  while (next < entryTable.count &&
         readTextLine(file, nameLine, sizeof nameLine) != LineRead::end) {
    const Entry &entry = entryTable.entries[next];
    if (++count < entry.lineNumber) continue;
    const EntryLine parts = splitEntryLine(nameLine, loaderLineLimit);
    if (lineHashOf(nameLine) != entry.lineHash || parts.kind != entryLineEntry)
      return RewriteResult::fileChanged;
    memcpy(wholeNames[next], nameLine, parts.nameEnd);
    wholeNames[next][parts.nameEnd] = '\0';
    next = nextCutEntry(next + 1);
  }
  if (ferror(file)) return RewriteResult::readFailed;
  return next < entryTable.count ? RewriteResult::fileChanged : RewriteResult::ok;
}
}  // namespace

RewriteResult readWholeNames(const char *names[maxEntries]) {
  for (int i = 0; i < entryTable.count; i++) names[i] = entryTable.entries[i].name;
  if (nextCutEntry(0) == entryTable.count) return RewriteResult::ok;
  FILE *file = nullptr;
  RewriteResult result = RewriteResult::fileChanged;
  if (openEntryFile(dataFilePath, &file) == entryFileOpened) {
    result = findWholeNames(file);
    fclose(file);
  }
  wipeBytes(nameLine, sizeof nameLine);
  if (result == RewriteResult::ok)
    for (int i = 0; i < entryTable.count; i++)
      if (entryTable.entries[i].nameCut) names[i] = wholeNames[i];
  return result;
}
