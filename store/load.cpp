// Loading the entry file into entryTable.
#include "store/load.h"

#include <cstring>

#include "otp/wipe.h"
#include "store/data_file.h"
#include "store/entry_file.h"
#include "store/entry_line.h"
#include "store/text_line.h"
#include "vault/master_key.h"

// Reads the entry file line by line into a global table, keeping a status text and a bounded list
// of skipped lines beside it. loadEntries clears that shared state first, then opens the file,
// splits each line and lets readLoaderLine fill the next free record, which counts only once the
// line proves valid. Its exits go through finish, so statusText matches the returned result. The
// encryption settings in keyState must be in place before the call.
EntryTable entryTable;
char statusText[statusTextSize];

namespace {
constexpr int loadLineSize = loaderLineLimit + 1;

void copyName(char name[maxNameLength + 1], const char *line, size_t nameEnd) {
  size_t n = nameEnd < size_t(maxNameLength) ? nameEnd : size_t(maxNameLength);
  memcpy(name, line, n);
  name[n] = '\0';
}

void recordSkipped(int32_t lineNumber, SkipReason reason, const char *line,
                   const EntryLine &parts) {
  // Once the list is full, further lines are only counted in more; their number, reason and name
  // are not kept.
  if (skippedLines.count == maxSkippedLines) {
    skippedLines.more++;
    return;
  }
  SkippedLine &skipped = skippedLines.lines[skippedLines.count++];
  skipped.lineNumber = lineNumber;
  skipped.reason = reason;
  // A line that did not split as an entry has no name to show, so length 0 stores an empty one.
  copyName(skipped.name, line, parts.kind == entryLineEntry ? parts.nameEnd : 0);
}

LoadResult openingResult(EntryFileOpen opened) {
  switch (opened) {
    case entryFileOpened: return LoadResult::ok;
    case entryFileMissing: return LoadResult::fileMissing;
    case entryFileNotRegular: return LoadResult::notRegularFile;
    case entryFileUntrustedLink: return LoadResult::untrustedLink;
    case entryFileUnreadable: break;
  }
  return LoadResult::unreadable;
}

LoadResult finish(LoadResult result, int invalidLines) {
  loadResultText(result, invalidLines, statusText, sizeof statusText);
  return result;
}
}  // namespace

LoadResult loadEntries() {
  entryTable.count = 0;
  statusText[0] = '\0';
  skippedLines.count = 0;
  skippedLines.more = 0;
  // Cleared before the first early return, so a failed open cannot leave the previous file's
  // header in force.
  loadedKdfHeader = KdfHeader{};
  if (dataFilePathTooLong) return finish(LoadResult::pathTooLong, 0);
  FILE *file = nullptr;
  const LoadResult opened = openingResult(openEntryFile(dataFilePath, &file));
  if (opened != LoadResult::ok) return finish(opened, 0);
  char line[loadLineSize];
  int32_t lineCount = 0;
  int invalidCount = 0;
  const uint8_t *key = keyState.encryptionEnabled ? keyState.masterKey : nullptr;
  LineRead read = LineRead::end;
  int length = 0;
  while ((read = readTextLine(file, line, sizeof line, &length)) != LineRead::end) {
    // Blank, comment and skipped lines count too, because rewriteLine finds an entry again by its
    // line number in the file.
    lineCount++;
    EntryLine parts = splitEntryLine(line, loaderLineLimit);
    // The first header that parses wins; later ones are not looked at.
    if (!loadedKdfHeader.present) parseKdfHeaderLine(line, size_t(length), &loadedKdfHeader);
    if (parts.kind == entryLineBlank || parts.kind == entryLineComment) continue;  // the header too
    if (entryTable.count == maxEntries) {
      // Read on only to tell the user which lines the full list leaves out.
      recordSkipped(lineCount, SkipReason::afterTable, line, parts);
      continue;
    }
    Entry *entry = &entryTable.entries[entryTable.count];
    SkipReason reason = SkipReason::none;
    int secretLength = readLoaderLine(line, parts, read == LineRead::cut, key, entry, &reason);
    if (secretLength == 0) {
      invalidCount++;  // the half-filled record is taken by the next line
      recordSkipped(lineCount, reason, line, parts);
      continue;
    }
    // For a comment, a valid entry and a bad line, the entry gets index 0 but lineNumber 2, and
    // invalidCount ends at 1.
    entry->secretLength = secretLength;
    entry->lineNumber = lineCount;
    entry->lineHash = lineHashOf(line);
    copyName(entry->name, line, parts.nameEnd);
    entry->nameCut = parts.nameEnd > size_t(maxNameLength);
    entryTable.count++;
  }
  // A file that opens but cannot be read (a directory, an I/O error) would show a short list
  // as if it were whole.
  int readError = ferror(file);
  fclose(file);
  if (readError) {
    entryTable.count = 0;
    skippedLines.count = 0;
    skippedLines.more = 0;
    loadedKdfHeader = KdfHeader{};
    return finish(LoadResult::unreadable, 0);
  }
  return finish(invalidCount > 0 ? LoadResult::linesSkipped : LoadResult::ok, invalidCount);
}

// Wiping the whole table clears its count along with the secrets; loadedKdfHeader stays as it was.
void forgetEntries(LoadResult why) {
  wipeBytes(&entryTable, sizeof entryTable);
  skippedLines.count = 0;
  skippedLines.more = 0;
  loadResultText(why, 0, statusText, sizeof statusText);
}
