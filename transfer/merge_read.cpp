// Reading a conflict copy into a merge list: its header first, then its lines with the loader's
// own line reader and the key its header calls for.
#include "transfer/merge_read.h"

#include <cstring>

#include "otp/wipe.h"
#include "store/entry_line.h"
#include "store/text_line.h"
#include "vault/password_key.h"
#include "vault/pbkdf2.h"

namespace {
constexpr int copyLineSize = loaderLineLimit + 1;
char copyLine[copyLineSize];  // lines on the way, secrets among them; wiped after each copy

// The file's first valid header and how many lines hold a sealed field, the way the loader
// finds them; the file is then read again from its start.
bool scanCopy(FILE *file, KdfHeader *header, int32_t *sealedLines) {
  *header = KdfHeader{};
  *sealedLines = 0;
  int length = 0;
  while (readTextLine(file, copyLine, copyLineSize, &length) != LineRead::end) {
    if (!header->present) parseKdfHeaderLine(copyLine, size_t(length), header);
    const EntryLine parts = splitEntryLine(copyLine, loaderLineLimit);
    if (parts.kind == entryLineEntry && parts.fieldEnd > parts.fieldStart &&
        copyLine[parts.fieldStart] == '$')
      (*sealedLines)++;
  }
  const bool read = ferror(file) == 0;
  rewind(file);
  return read;
}

CopyRead openingRead(CopyOpen opened) {
  switch (opened) {
    case CopyOpen::opened: return CopyRead::ok;
    case CopyOpen::missing: return CopyRead::missing;
    case CopyOpen::notRegular: return CopyRead::notRegular;
    case CopyOpen::foreign: return CopyRead::foreign;
    case CopyOpen::unreadable: break;
  }
  return CopyRead::unreadable;
}

// Opens the copy and reads its header; *file stays open when ok.
CopyRead openCopy(MergeCopy *copy, FILE **file) {
  CopyRead read = openingRead(openConflictCopy(copy->path, file, &copy->seen));
  if (read == CopyRead::ok && !scanCopy(*file, &copy->header, &copy->sealedLines)) {
    fclose(*file);
    *file = nullptr;
    read = CopyRead::unreadable;
  }
  return read;
}

// Whether the copy's sealed fields open under the key in force: the same header, and a key.
bool underKeyInForce(const KdfHeader &header) {
  return keyState.encryptionEnabled && header.present && sameKdfHeader(header, loadedKdfHeader);
}

void copyText(char *to, size_t size, const char *from, size_t length) {
  if (length > size - 1) length = size - 1;
  memcpy(to, from, length);
  to[length] = '\0';
}

// One line of the copy into the next item; false when the list is full.
bool listLine(MergeList *list, int index, int32_t lineNumber, const EntryLine &parts, bool cut,
              const uint8_t *key, bool sameKey) {
  if (list->count == maxMergeCount) return false;
  MergeItem &item = list->items[list->count++];
  item = MergeItem{};
  item.copy = index;
  item.lineNumber = lineNumber;
  if (parts.kind == entryLineEntry)
    copyText(item.account.name, sizeof item.account.name, copyLine, parts.nameEnd);
  item.sealed = parts.kind == entryLineEntry && parts.fieldEnd > parts.fieldStart &&
                copyLine[parts.fieldStart] == '$';
  Entry entry{};
  const int n = readLoaderLine(copyLine, parts, cut, key, &entry, &item.refusal);
  if (n == 0) {
    item.action = MergeAction::refused;
  } else {
    memcpy(item.account.secret, entry.secret, size_t(n));
    item.account.secretLength = n;
    item.account.algorithm = entry.algorithm;
    item.account.digits = entry.digits;
    item.account.interval = entry.interval;
    item.account.counterBased = entry.counterBased;
    item.account.counter = entry.counter;
    const size_t fieldLength = parts.fieldEnd - parts.fieldStart;
    // A field with blanks inside that make it longer than a sealed field is sealed anew.
    if (item.sealed && sameKey && fieldLength < sizeof item.sealedField)
      copyText(item.sealedField, sizeof item.sealedField, copyLine + parts.fieldStart, fieldLength);
  }
  wipeBytes(&entry, sizeof entry);
  return true;
}

CopyRead readLines(MergeList *list, int index, FILE *file, const uint8_t *key, bool sameKey) {
  MergeCopy &copy = list->copies[index];
  const int32_t first = list->count;
  int32_t lineNumber = 0;
  LineRead read = LineRead::end;
  while ((read = readTextLine(file, copyLine, copyLineSize)) != LineRead::end) {
    lineNumber++;
    const EntryLine parts = splitEntryLine(copyLine, loaderLineLimit);
    if (parts.kind == entryLineBlank || parts.kind == entryLineComment) continue;
    if (!listLine(list, index, lineNumber, parts, read == LineRead::cut, key, sameKey)) copy.more++;
  }
  if (ferror(file) == 0) return CopyRead::ok;
  // A copy read in part would be removed as if merged whole.
  wipeBytes(&list->items[first], sizeof(MergeItem) * size_t(list->count - first));
  list->count = first;
  copy.more = 0;
  return CopyRead::unreadable;
}
}  // namespace

void clearMergeList(MergeList *list) { wipeBytes(list, sizeof *list); }

int inspectMergeCopy(MergeList *list, const char *path) {
  if (list->copyCount == maxConflictCopies) return -1;
  const int index = list->copyCount++;
  MergeCopy &copy = list->copies[index];
  copy = MergeCopy{};
  copyText(copy.path, sizeof copy.path, path, strlen(path));
  FILE *file = nullptr;
  copy.read = openCopy(&copy, &file);
  if (file != nullptr) fclose(file);
  wipeBytes(copyLine, sizeof copyLine);
  copy.otherKey = copy.header.present && !underKeyInForce(copy.header);
  return index;
}

bool mergeCopyNeedsPassword(const MergeCopy &copy) {
  return copy.read == CopyRead::ok && copy.otherKey && copy.sealedLines > 0;
}

CopyRead readMergeCopy(MergeList *list, int index, const char *password, size_t length) {
  MergeCopy &copy = list->copies[index];
  const KdfHeader looked = copy.header;
  FILE *file = nullptr;
  copy.read = openCopy(&copy, &file);
  if (copy.read == CopyRead::ok && !sameKdfHeader(looked, copy.header))
    copy.read = CopyRead::changed;  // the password asked for was for another header
  if (copy.read == CopyRead::ok) {
    uint8_t copyKey[32];
    const uint8_t *key = nullptr;
    const bool sameKey = underKeyInForce(copy.header);
    if (sameKey) {
      key = keyState.masterKey;
    } else if (copy.header.present && password != nullptr) {
      if (length > maxPasswordLength) length = maxPasswordLength;
      pbkdf2HmacSha256(reinterpret_cast<const uint8_t *>(password), length, copy.header.salt,
                       sizeof copy.header.salt, copy.header.iterations, copyKey);
      key = copyKey;
      copy.passwordGiven = true;
    }
    copy.read = readLines(list, index, file, key, sameKey);
    wipeBytes(copyKey, sizeof copyKey);
  }
  if (file != nullptr) fclose(file);
  wipeBytes(copyLine, sizeof copyLine);
  return copy.read;
}

const char *copyReadText(CopyRead read) {
  switch (read) {
    case CopyRead::missing: return "it was removed meanwhile";
    case CopyRead::notRegular: return "it is no longer a regular file (a link or a folder)";
    case CopyRead::foreign: return "it belongs to another user";
    case CopyRead::unreadable: return "it could not be read";
    case CopyRead::changed: return "its password header changed meanwhile";
    case CopyRead::ok: break;
  }
  return "";
}
