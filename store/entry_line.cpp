// Splitting an entry line into name, secret field and options, and reading them.
#include "store/entry_line.h"

#include <cstring>

#include "otp/base32.h"
#include "otp/wipe.h"
#include "store/entry_options.h"
#include "vault/master_key.h"

namespace {
constexpr int sealedNonceSize = 12;
constexpr int sealedBytesMax = sealedNonceSize + maxSecretLength;
// One byte more than the longest line the loader takes, for the NUL.
constexpr size_t fieldBufferSize = loaderLineLimit + 1;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBlankOrLineEnd(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

// Copies [start, end) of line as a text, cut to what the buffer holds.
void copyPart(const char *line, size_t start, size_t end, char text[fieldBufferSize]) {
  size_t n = end - start < fieldBufferSize - 1 ? end - start : fieldBufferSize - 1;
  memcpy(text, line + start, n);
  text[n] = '\0';
}
// Why a plain field decoded to no secret: a character outside the alphabet, too many bytes for
// a secret, or none at all.
SkipReason plainSecretFault(const char *field) {
  // Runs only after a decode gave no usable secret, so passing this loop leaves length as the only
  // cause.
  for (const char *c = field; *c != '\0'; c++) {
    bool digit = *c >= '2' && *c <= '7';
    bool letter = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
    if (!digit && !letter && *c != ' ' && *c != '\t' && *c != '-' && *c != '=')
      return SkipReason::notBase32;
  }
  // Larger than a secret, so that a field too long for one can be told from a field like "A",
  // whose 5 bits make no byte.
  uint8_t bytes[fieldBufferSize];
  int n = base32Decode(field, bytes, int(sizeof bytes));
  wipeBytes(bytes, sizeof bytes);
  return n > maxSecretLength ? SkipReason::secretTooLong : SkipReason::noWholeByte;
}
}  // namespace

// Finds the parts as offsets into line, copying nothing. For "a:b:JBSW;x", nameEnd is 3, the field
// is [4, 8) and the options are [9, 10). Leading blanks count only for telling blank and comment
// lines; they stay in the name.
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
  // The last colon divides, so a name may hold colons, but the field and options may not.
  const char *colon = static_cast<const char *>(memrchr(line, ':', end));
  if (colon == nullptr) {
    parts.kind = entryLineNoColon;
    return parts;
  }
  parts.kind = entryLineEntry;
  parts.nameEnd = size_t(colon - line);
  parts.fieldStart = parts.nameEnd + 1;
  // The search starts after the colon, so a ';' in the name begins no options.
  const char *semicolon =
      static_cast<const char *>(memchr(line + parts.fieldStart, ';', end - parts.fieldStart));
  parts.hasOptions = semicolon != nullptr;
  parts.fieldEnd = parts.hasOptions ? size_t(semicolon - line) : end;
  parts.optionsStart = parts.hasOptions ? parts.fieldEnd + 1 : end;
  parts.optionsEnd = end;
  return parts;
}

// Returns the secret's length, or 0 with the reason. On 0 the entry may already be partly filled,
// so callers must go by the result. A null key stops only sealed fields.
int readEntryFields(const char *line, const EntryLine &parts, const uint8_t *key, Entry *entry,
                    SkipReason *reason) {
  SkipReason why = SkipReason::none;
  int n = 0;
  if (parts.kind != entryLineEntry) {
    why = SkipReason::noColon;
  } else {
    char field[fieldBufferSize];
    char options[fieldBufferSize];
    copyPart(line, parts.fieldStart, parts.fieldEnd, field);
    copyPart(line, parts.optionsStart, parts.optionsEnd, options);
    // '$' is outside the base32 alphabet, so it marks a sealed field without ambiguity.
    if (field[0] != '$') {
      n = base32Decode(field, entry->secret, int(sizeof entry->secret));
      if (n < 1) why = plainSecretFault(field);
    } else if (key == nullptr) {
      why = SkipReason::sealedWithoutKey;
    } else {
      n = openSealedSecretWith(key, field, entry->secret);
      if (n < 1) why = SkipReason::sealedNotValid;
    }
    wipeBytes(field, sizeof field);
    // A null text tells the parser that the line has no ';', as distinct from one with nothing
    // after it.
    if (why == SkipReason::none &&
        !parseEntryOptions(parts.hasOptions ? options : nullptr, entry, &why))
      n = 0;
  }
  if (why != SkipReason::none) n = 0;
  if (reason != nullptr) *reason = why;
  return n;
}

int readLoaderLine(const char *line, const EntryLine &parts, bool cut, const uint8_t *key,
                   Entry *entry, SkipReason *reason) {
  const int n = readEntryFields(line, parts, key, entry, reason);
  // What failed may just be the missing tail, so the cut is given as the reason instead. Here
  // reason must not be null, unlike in readEntryFields.
  if (n == 0 && cut) *reason = SkipReason::lineTooLong;
  return n;
}

namespace {
// Runs read on the secret field alone, ended by a NUL for the time of the call.
template <typename Read>
int withField(char *line, const EntryLine &parts, Read read) {
  // The empty field is ruled out before its first character is read.
  if (parts.kind != entryLineEntry || parts.fieldEnd == parts.fieldStart ||
      line[parts.fieldStart] != '$')
    return 0;
  // The line must be writable and have a byte at fieldEnd, even when the field ends the text.
  // Putting that byte back leaves the ';' or line end as the caller had it.
  char after = line[parts.fieldEnd];
  line[parts.fieldEnd] = '\0';
  int n = read(line + parts.fieldStart);
  line[parts.fieldEnd] = after;
  return n;
}
}  // namespace

int openSealedField(char *line, const EntryLine &parts, const uint8_t key[32],
                    uint8_t secret[maxSecretLength]) {
  int n = withField(line, parts,
                    [&](const char *field) { return openSealedSecretWith(key, field, secret); });
  return n >= 1 && n <= maxSecretLength ? n : 0;
}

// Needs no key: it judges only the shape and decoded length, not whether the secret opens.
bool holdsSealedSecret(char *line, const EntryLine &parts) {
  return withField(line, parts, [](const char *field) {
           uint8_t bytes[sealedBytesMax + 1];
           int n = base32Decode(field + 1, bytes, int(sizeof bytes));
           wipeBytes(bytes, sizeof bytes);
           // Exactly 12 bytes would be a nonce with no secret after it, so at least 13 are needed.
           return n > sealedNonceSize && n <= sealedBytesMax ? 1 : 0;
         }) == 1;
}
