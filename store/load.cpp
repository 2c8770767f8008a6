// Loading the entry file into entryTable.
#include "store/load.h"

#include <cstring>

#include "otp/base32.h"
#include "store/data_file.h"
#include "store/entry_file.h"
#include "store/text_line.h"
#include "vault/master_key.h"

EntryTable entryTable;
char statusText[statusTextSize];

namespace {
constexpr int loadLineSize = 512;  // a longer line is judged by its first 511 characters

int isBlankOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The n secret bytes of a field into the entry: 1 to 64, or 0 or less when the field is not valid.
int readSecretField(const char *field, Entry *entry) {
  if (field[0] == '$') return openSealedSecret(field, entry->secret);
  return base32Decode(field, entry->secret, int(sizeof entry->secret));
}

void setName(Entry *entry, const char *name) {
  size_t n = strnlen(name, maxNameLength);
  memcpy(entry->name, name, n);
  entry->name[n] = '\0';
}
}  // namespace

void loadEntries() {
  entryTable.count = 0;
  statusText[0] = '\0';
  FILE *file = nullptr;
  if (dataFilePathTooLong || openEntryFile(dataFilePath, &file) != entryFileOpened) {
    snprintf(statusText, sizeof statusText, "Cannot open %.70s", dataFilePath);
    return;
  }
  char line[loadLineSize];
  int32_t lineCount = 0;
  int invalidCount = 0;
  while (entryTable.count < maxEntries && readTextLine(file, line, sizeof line) != 0) {
    lineCount++;
    size_t n = strlen(line);
    while (n > 0 && isBlankOrLineEnd(line[n - 1])) line[--n] = '\0';
    uint32_t hash = lineHashOf(line);
    const char *first = line + strspn(line, " \t");
    if (*first == '\0' || *first == '#') continue;  // blank lines and comments, the header too
    char *colon = strrchr(line, ':');
    if (colon == nullptr) {
      invalidCount++;
      continue;
    }
    *colon = '\0';
    char *field = colon + 1;
    char *options = strchr(field, ';');
    if (options != nullptr) *options++ = '\0';
    Entry *entry = &entryTable.entries[entryTable.count];
    int secretLength = readSecretField(field, entry);
    if (secretLength < 1 || secretLength > 64 || parseEntryOptions(options, entry) != 0) {
      invalidCount++;  // the half-filled record is taken by the next line
      continue;
    }
    entry->secretLength = secretLength;
    entry->lineNumber = lineCount;
    entry->lineHash = hash;
    setName(entry, line);
    entryTable.count++;
  }
  // A file that opens but cannot be read (a directory, an I/O error) would show a short list
  // as if it were whole.
  int readError = ferror(file);
  fclose(file);
  if (readError) {
    entryTable.count = 0;
    snprintf(statusText, sizeof statusText, "Cannot open %.70s", dataFilePath);
  } else if (invalidCount > 0) {
    snprintf(statusText, sizeof statusText, "%d invalid line(s) skipped", invalidCount);
  }
}
