// Loading the entry file into entryTable.
#include "store/load.h"

#include <cstring>

#include "otp/wipe.h"
#include "store/data_file.h"
#include "store/entry_file.h"
#include "store/entry_line.h"
#include "store/text_line.h"
#include "vault/master_key.h"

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
  if (skippedLines.count == maxSkippedLines) {
    skippedLines.more++;
    return;
  }
  SkippedLine &skipped = skippedLines.lines[skippedLines.count++];
  skipped.lineNumber = lineNumber;
  skipped.reason = reason;
  copyName(skipped.name, line, parts.kind == entryLineEntry ? parts.nameEnd : 0);
}
}  // namespace

void loadEntries() {
  entryTable.count = 0;
  statusText[0] = '\0';
  skippedLines.count = 0;
  skippedLines.more = 0;
  loadedKdfHeader = KdfHeader{};
  FILE *file = nullptr;
  const EntryFileOpen opened =
      dataFilePathTooLong ? entryFileUnreadable : openEntryFile(dataFilePath, &file);
  if (opened == entryFileUntrustedLink) {
    snprintf(statusText, sizeof statusText, "Cannot open %.50s: another user's link", dataFilePath);
    return;
  }
  if (opened != entryFileOpened) {
    snprintf(statusText, sizeof statusText, "Cannot open %.70s", dataFilePath);
    return;
  }
  char line[loadLineSize];
  int32_t lineCount = 0;
  int invalidCount = 0;
  const uint8_t *key = keyState.encryptionEnabled ? keyState.masterKey : nullptr;
  int read = 0;
  int length = 0;
  while ((read = readTextLine(file, line, sizeof line, &length)) != 0) {
    lineCount++;
    EntryLine parts = splitEntryLine(line, loaderLineLimit);
    if (!loadedKdfHeader.present) parseKdfHeaderLine(line, size_t(length), &loadedKdfHeader);
    if (parts.kind == entryLineBlank || parts.kind == entryLineComment) continue;  // the header too
    if (entryTable.count == maxEntries) {
      // Read on only to tell the user which lines the full list leaves out.
      recordSkipped(lineCount, SkipReason::afterTable, line, parts);
      continue;
    }
    Entry *entry = &entryTable.entries[entryTable.count];
    SkipReason reason = SkipReason::none;
    int secretLength = readEntryFields(line, parts, key, entry, &reason);
    if (secretLength == 0) {
      invalidCount++;  // the half-filled record is taken by the next line
      recordSkipped(lineCount, read == 2 ? SkipReason::lineTooLong : reason, line, parts);
      continue;
    }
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
    snprintf(statusText, sizeof statusText, "Cannot open %.70s", dataFilePath);
  } else if (invalidCount > 0) {
    snprintf(statusText, sizeof statusText, "%d invalid line(s) skipped", invalidCount);
  }
}

void forgetEntries(const char *status) {
  wipeBytes(&entryTable, sizeof entryTable);
  skippedLines.count = 0;
  skippedLines.more = 0;
  snprintf(statusText, sizeof statusText, "%s", status);
}
