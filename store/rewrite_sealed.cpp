// Sealing every secret of the entry file anew under the key in force, with a new header.
#include <cstdint>
#include <cstring>

#include "otp/base32.h"
#include "otp/wipe.h"
#include "store/entry.h"
#include "store/entry_line.h"
#include "store/load.h"
#include "store/rewrite.h"
#include "store/rewrite_files.h"
#include "store/text_line.h"
#include "vault/master_key.h"

using enum RewriteResult;

namespace {
char rewriteAllBuffer[rewriteLineSize];  // global, not on the stack: lines of up to 4095 bytes

constexpr int sealedBufferSize = 160;
static_assert(sealedBufferSize >= sealedTextSize);

// A line after the last entry of a full table that the loader would take as an entry with a
// plain secret: its secret, 1 to 64 bytes; 0 otherwise. Such a secret must not stay in the
// clear once the file has a master password. A line longer than what the loader reads is left
// as it is, like every line it would refuse: sealing could push its options out of that view.
int readPlainLineAfterTable(const char *line, const EntryLine &parts,
                            uint8_t secret[maxSecretLength]) {
  if (parts.kind != entryLineEntry || parts.textEnd > loaderLineLimit ||
      line[parts.fieldStart] == '$')
    return 0;
  Entry check;
  int n = readEntryFields(line, parts, nullptr, &check);
  if (n > 0) memcpy(secret, check.secret, size_t(n));
  wipeBytes(check.secret, sizeof check.secret);
  return n;
}

// Writes the line with only its secret field replaced by the secret sealed under masterKey;
// the name part and everything after the field (its options, or the blanks at the end of a
// line without them) are kept byte for byte. noRandomSource, with nothing written, when the
// secret could not be sealed.
RewriteResult writeResealed(FILE *temp, char *line, size_t length, const EntryLine &parts,
                            const uint8_t *secret, int secretLength,
                            char sealed[sealedBufferSize]) {
  size_t end = parts.hasOptions ? parts.fieldEnd : strlen(line);
  line[parts.nameEnd] = '\0';  // the name part is the nonce's label
  bool isSealed = sealSecret(secret, secretLength, line, sealed);
  line[parts.nameEnd] = ':';
  if (!isSealed) return noRandomSource;
  fwrite(line, 1, parts.fieldStart, temp);
  fputs(sealed, temp);
  writeLine(temp, line + end, length - end);
  return ok;
}
}  // namespace

RewriteResult rewriteAllSealed(const uint8_t *previousKey) {
  FILE *entry = nullptr;
  FILE *temp = nullptr;
  RewriteResult rc = openRewriteFiles(&entry, &temp, true);
  if (rc != ok) return rc;
  char *line = rewriteAllBuffer;
  char sealed[sealedBufferSize];
  uint8_t opened[maxSecretLength];
  base32Encode(keyState.kdfSalt, int(sizeof keyState.kdfSalt), sealed);
  fprintf(temp, "#KDF %lu %s\r\n", static_cast<unsigned long>(keyState.kdfIterations), sealed);
  int k = 0;  // the next table entry to find
  KdfHeaderScan headers{};
  if (entry != nullptr) {
    int32_t count = 0;
    int length = 0;
    LineRead read = LineRead::end;
    while (rc == ok &&
           (read = readTextLine(entry, line, rewriteLineSize, &length)) != LineRead::end) {
      count++;
      scanKdfHeaderLine(line, size_t(length), &headers);
      const Entry *next = k < entryTable.count ? &entryTable.entries[k] : nullptr;
      const EntryLine whole = splitEntryLine(line, SIZE_MAX);
      int n = 0;
      if (read == LineRead::cut) {
        rc = lineTooLong;
      } else if (strncmp(line, "#KDF ", 5) == 0) {
        // Every earlier header goes: the new one is the first line.
      } else if (next != nullptr && next->lineNumber == count) {
        if (lineHashOf(line) != next->lineHash || whole.kind != entryLineEntry) {
          rc = fileChanged;
        } else {
          rc = writeResealed(temp, line, size_t(length), whole, next->secret, next->secretLength,
                             sealed);
          k++;
        }
      } else if (previousKey == nullptr && holdsSealedSecret(line, whole)) {
        rc = sealedWithoutKey;
      } else if (previousKey != nullptr &&
                 (n = openSealedField(line, whole, previousKey, opened)) > 0) {
        // Sealed under the key that goes away and not in the table (an invalid line, or one
        // after the last entry loaded): without this it could never be opened again.
        rc = writeResealed(temp, line, size_t(length), whole, opened, n, sealed);
        wipeBytes(opened, sizeof opened);
      } else if (next == nullptr && entryTable.count == maxEntries &&
                 (n = readPlainLineAfterTable(line, whole, opened)) > 0) {
        // A full table leaves later entries unloaded; their secrets are sealed all the same.
        rc = writeResealed(temp, line, size_t(length), whole, opened, n, sealed);
        wipeBytes(opened, sizeof opened);
      } else {
        writeLine(temp, line, size_t(length));
      }
    }
    bool hiddenSealed = false;
    if (rc == ok) copyHiddenRest(entry, temp, &hiddenSealed);
    // Sealed under the header that the new one replaces, and out of every reader's reach.
    if (rc == ok && hiddenSealed) rc = sealedInHiddenRest;
    rc = closeEntryFile(entry, rc);
  }
  // Secrets sealed under a second salt would be opened to wrong bytes and sealed anew so.
  if (rc == ok && headers.conflicting) rc = severalHeaders;
  rc = checkHeaderScan(headers, rc);
  if (rc == ok && k < entryTable.count) rc = fileChanged;  // entries not found at their lines
  wipeBytes(sealed, sizeof sealed);
  wipeBytes(opened, sizeof opened);
  return finishRewrite(temp, rc);
}
