// Splitting an entry line into name, secret field and options, and reading them.
#include "store/entry_line.h"

#include <cstring>

#include "otp/base32.h"
#include "otp/wipe.h"
#include "store/load.h"
#include "vault/master_key.h"

namespace {
constexpr int sealedNonceSize = 12;
constexpr int sealedBytesMax = sealedNonceSize + 64;
constexpr size_t fieldBufferSize = loaderLineLimit + 1;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBlankOrLineEnd(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

// Copies [start, end) of line as a text, cut to what the buffer holds.
void copyPart(const char *line, size_t start, size_t end, char text[fieldBufferSize]) {
  size_t n = end - start < fieldBufferSize - 1 ? end - start : fieldBufferSize - 1;
  memcpy(text, line + start, n);
  text[n] = '\0';
}
}  // namespace

EntryLine splitEntryLine(const char *line, size_t limit) {
  EntryLine parts{};
  size_t end = strnlen(line, limit);
  while (end > 0 && isBlankOrLineEnd(line[end - 1])) end--;
  parts.textEnd = end;
  size_t first = 0;
  while (first < end && isBlank(line[first])) first++;
  if (first == end) {
    parts.kind = entryLineBlank;
    return parts;
  }
  if (line[first] == '#') {
    parts.kind = entryLineComment;
    return parts;
  }
  const char *colon = static_cast<const char *>(memrchr(line, ':', end));
  if (colon == nullptr) {
    parts.kind = entryLineNoColon;
    return parts;
  }
  parts.kind = entryLineEntry;
  parts.nameEnd = size_t(colon - line);
  parts.fieldStart = parts.nameEnd + 1;
  const char *semicolon =
      static_cast<const char *>(memchr(line + parts.fieldStart, ';', end - parts.fieldStart));
  parts.hasOptions = semicolon != nullptr;
  parts.fieldEnd = parts.hasOptions ? size_t(semicolon - line) : end;
  parts.optionsStart = parts.hasOptions ? parts.fieldEnd + 1 : end;
  parts.optionsEnd = end;
  return parts;
}

int readEntryFields(const char *line, const EntryLine &parts, const uint8_t *key, Entry *entry) {
  if (parts.kind != entryLineEntry) return 0;
  char field[fieldBufferSize];
  char options[fieldBufferSize];
  copyPart(line, parts.fieldStart, parts.fieldEnd, field);
  copyPart(line, parts.optionsStart, parts.optionsEnd, options);
  int n = 0;
  if (field[0] != '$')
    n = base32Decode(field, entry->secret, int(sizeof entry->secret));
  else if (key != nullptr)
    n = openSealedSecretWith(key, field, entry->secret);
  wipeBytes(field, sizeof field);
  if (n < 1 || n > 64 || !parseEntryOptions(parts.hasOptions ? options : nullptr, entry)) return 0;
  return n;
}

namespace {
// Runs read on the secret field alone, ended by a NUL for the time of the call.
template <typename Read>
int withField(char *line, const EntryLine &parts, Read read) {
  if (parts.kind != entryLineEntry || parts.fieldEnd == parts.fieldStart || line[parts.fieldStart] != '$')
    return 0;
  char after = line[parts.fieldEnd];
  line[parts.fieldEnd] = '\0';
  int n = read(line + parts.fieldStart);
  line[parts.fieldEnd] = after;
  return n;
}
}  // namespace

int openSealedField(char *line, const EntryLine &parts, const uint8_t key[32], uint8_t secret[64]) {
  int n = withField(line, parts, [&](const char *field) { return openSealedSecretWith(key, field, secret); });
  return n >= 1 && n <= 64 ? n : 0;
}

bool holdsSealedSecret(char *line, const EntryLine &parts) {
  return withField(line, parts, [](const char *field) {
           uint8_t bytes[sealedBytesMax + 1];
           int n = base32Decode(field + 1, bytes, int(sizeof bytes));
           wipeBytes(bytes, sizeof bytes);
           return n > sealedNonceSize && n <= sealedBytesMax ? 1 : 0;
         }) == 1;
}
