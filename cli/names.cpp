// Names as kavrin-cli takes and prints them: whole, as the file holds them (the table keeps
// only their first 47 characters), and never with a character that could take over the
// terminal they are printed on.
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "otp/wipe.h"
#include "store/data_file.h"
#include "store/entry_file.h"
#include "store/load.h"
#include "store/name_text.h"
#include "store/text_line.h"

namespace {
char wholeNames[maxEntries][loaderLineLimit + 1];  // the names the table cut, whole
char nameLine[loaderLineLimit + 1];                // lines on the way, secrets among them

int nextCutEntry(int from) {
  while (from < entryTable.count && !entryTable.entries[from].nameCut) from++;
  return from;
}

// Reads the lines as the loader read them, at most 511 characters each, so that a line still
// hashes as it did at the load; fileChanged when a cut entry's line is no longer there.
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

int readWholeNames() {
  if (nextCutEntry(0) == entryTable.count) return exitOk;
  FILE *file = nullptr;
  RewriteResult result = RewriteResult::fileChanged;
  if (openEntryFile(dataFilePath, &file) == entryFileOpened) {
    result = findWholeNames(file);
    fclose(file);
  }
  wipeBytes(nameLine, sizeof nameLine);
  return reportRewrite(result);
}

const char *wholeName(int index) {
  const Entry &entry = entryTable.entries[index];
  return entry.nameCut ? wholeNames[index] : entry.name;
}

const char *printable(const char *name, char text[printableSize]) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(name);
  const size_t length = strlen(name);
  size_t used = 0;
  for (size_t at = 0; at < length;) {
    const NameCharacter c = readNameCharacter(bytes + at, length - at);
    char escape[8];
    const char *piece = name + at;
    size_t pieceLength = size_t(c.length);
    if (!c.shown) {
      const bool byte = !c.wellFormed || c.value < 0x80;
      pieceLength = size_t(snprintf(escape, sizeof escape, byte ? "\\x%02x" : "\\u%04x",
                                    static_cast<unsigned>(c.value)));
      piece = escape;
    }
    if (used + pieceLength >= printableSize) break;
    memcpy(text + used, piece, pieceLength);
    used += pieceLength;
    at += size_t(c.length);
  }
  text[used] = '\0';
  return text;
}
