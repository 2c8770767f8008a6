// Sealing every secret of the entry file anew under the key in force, with a new header.
#include <cstring>

#include "otp/base32.h"
#include "otp/wipe.h"
#include "store/entry.h"
#include "store/load.h"
#include "store/rewrite.h"
#include "store/rewrite_files.h"
#include "store/text_line.h"
#include "vault/master_key.h"

char rewriteAllBuffer[rewriteLineSize];

namespace {
constexpr int sealedBufferSize = 160;
static_assert(sealedBufferSize >= sealedTextSize);

// Where the secret field lies: after the last ':' up to the first ';' after it, in the text
// as the loader saw it (up to the first NUL). -1 when the line has no ':'.
int findSecretField(const char *line, size_t *start, size_t *end) {
  const char *colon = strrchr(line, ':');
  if (colon == nullptr) return -1;
  const char *semicolon = strchr(colon + 1, ';');
  *start = size_t(colon + 1 - line);
  *end = semicolon != nullptr ? size_t(semicolon - line) : strlen(line);
  return 0;
}

int isBlankOrComment(const char *line) {
  const char *first = line + strspn(line, " \t");
  return *first == '\0' || *first == '#';
}

// The secret field of a line that is neither blank nor a comment, as the loader reads it: a
// field that runs to the line's end ends before its trailing blanks, CR and LF (a CR can stay
// there from a CR CR pair), or a secret the loader could open would be passed over. -1 when
// the line holds no field.
int entryLineField(const char *line, size_t *start, size_t *end, size_t *fieldEnd) {
  if (isBlankOrComment(line) || findSecretField(line, start, end) != 0) return -1;
  *fieldEnd = *end;
  if (line[*end] == '\0')
    while (*fieldEnd > *start && strchr(" \t\r\n", line[*fieldEnd - 1]) != nullptr) --*fieldEnd;
  return 0;
}

// For a line that holds no table entry: the secret of a sealed field opened with the key it
// was sealed under, 1 to 64 bytes; 0 when the line has no such field.
int openLineOutsideTable(const uint8_t *previousKey, char *line, size_t *start, size_t *end,
                         uint8_t secret[64]) {
  size_t fieldEnd = 0;
  if (entryLineField(line, start, end, &fieldEnd) != 0 || line[*start] != '$') return 0;
  char after = line[fieldEnd];
  line[fieldEnd] = '\0';  // the field alone
  int n = openSealedSecretWith(previousKey, line + *start, secret);
  line[fieldEnd] = after;
  return n >= 1 && n <= 64 ? n : 0;
}

// A line after the last entry of a full table that the loader would take as an entry with a
// plain secret: its secret, 1 to 64 bytes; 0 otherwise. Such a secret must not stay in the
// clear once the file has a master password.
int readPlainLineAfterTable(char *line, size_t *start, size_t *end, uint8_t secret[64]) {
  size_t fieldEnd = 0;
  if (entryLineField(line, start, end, &fieldEnd) != 0 || line[*start] == '$') return 0;
  char options[512];  // the loader judges a line by its first 511 characters
  options[0] = '\0';
  if (line[*end] == ';') {
    size_t n = strcspn(line + *end + 1, "\r\n");
    if (n > sizeof options - 1) n = sizeof options - 1;
    memcpy(options, line + *end + 1, n);
    options[n] = '\0';
  }
  Entry check;
  if (parseEntryOptions(line[*end] == ';' ? options : nullptr, &check) != 0) return 0;
  char after = line[fieldEnd];
  line[fieldEnd] = '\0';
  int n = base32Decode(line + *start, secret, 64);
  line[fieldEnd] = after;
  return n >= 1 && n <= 64 ? n : 0;
}

// Writes the line with only its secret field replaced by the secret sealed under masterKey;
// the name part and everything from the end of the field on are kept byte for byte.
int writeResealed(FILE *temp, char *line, size_t length, size_t start, size_t end,
                  const uint8_t *secret, int secretLength, char sealed[sealedBufferSize]) {
  line[start - 1] = '\0';  // the name part is the nonce's label
  bool isSealed = sealSecret(secret, secretLength, line, sealed);
  line[start - 1] = ':';
  if (!isSealed) return noRandomSource;
  fwrite(line, 1, start, temp);
  fputs(sealed, temp);
  writeLine(temp, line + end, length - end);
  return ok;
}
}  // namespace

int rewriteAllSealed(const uint8_t *previousKey) {
  FILE *entry = nullptr;
  FILE *temp = nullptr;
  int rc = openRewriteFiles(&entry, &temp);
  if (rc != ok) return rc;
  char *line = rewriteAllBuffer;
  char sealed[sealedBufferSize];
  uint8_t opened[64];
  base32Encode(keyState.kdfSalt, int(sizeof keyState.kdfSalt), sealed);
  fprintf(temp, "#KDF %lu %s\r\n", static_cast<unsigned long>(keyState.kdfIterations), sealed);
  int k = 0;  // the next table entry to find
  if (entry != nullptr) {
    int32_t count = 0;
    int length = 0;
    int read = 0;
    while (rc == ok && (read = readTextLine(entry, line, rewriteLineSize, &length)) != 0) {
      count++;
      const Entry *next = k < entryTable.count ? &entryTable.entries[k] : nullptr;
      size_t start = 0;
      size_t end = 0;
      int n = 0;
      if (read == 2) {
        rc = lineTooLong;
      } else if (strncmp(line, "#KDF ", 5) == 0) {
        // Every earlier header goes: the new one is the first line.
      } else if (next != nullptr && next->lineNumber == count) {
        if (lineHashOf(line) != next->lineHash || findSecretField(line, &start, &end) != 0) {
          rc = fileChanged;
        } else {
          rc = writeResealed(temp, line, size_t(length), start, end, next->secret,
                             next->secretLength, sealed);
          k++;
        }
      } else if (previousKey != nullptr &&
                 (n = openLineOutsideTable(previousKey, line, &start, &end, opened)) > 0) {
        // Sealed under the key that goes away and not in the table (an invalid line, or one
        // after the last entry loaded): without this it could never be opened again.
        rc = writeResealed(temp, line, size_t(length), start, end, opened, n, sealed);
        wipeBytes(opened, sizeof opened);
      } else if (next == nullptr && entryTable.count == maxEntries &&
                 (n = readPlainLineAfterTable(line, &start, &end, opened)) > 0) {
        // A full table leaves later entries unloaded; their secrets are sealed all the same.
        rc = writeResealed(temp, line, size_t(length), start, end, opened, n, sealed);
        wipeBytes(opened, sizeof opened);
      } else {
        writeLine(temp, line, size_t(length));
      }
    }
    rc = closeEntryFile(entry, rc);
  }
  if (rc == ok && k < entryTable.count) rc = fileChanged;  // entries not found at their lines
  wipeBytes(sealed, sizeof sealed);
  wipeBytes(opened, sizeof opened);
  return finishRewrite(temp, rc);
}
