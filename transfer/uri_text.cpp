// Percent escapes, case-blind comparisons and the imported account's name.
#include "transfer/uri_text.h"

#include <cstring>

#include "store/name_text.h"
#include "transfer/account.h"
#include "transfer/hex.h"

namespace {

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The next character of the stretch, its bytes in bytes: read ahead as far as a character
// goes, then taken as long as it is (a byte that begins none is taken alone).
bool nextCharacter(TextCursor *part, uint8_t bytes[4], NameCharacter *c) {
  TextCursor ahead = *part;
  size_t n = 0;
  while (n < 4 && nextByte(&ahead, &bytes[n])) n++;
  if (n == 0) return false;
  *c = readNameCharacter(bytes, n);
  for (int i = 0; i < c->length; i++) nextByte(part, &bytes[i]);
  return true;
}

bool isBlank(const NameCharacter &c) { return c.value == ' ' && c.wellFormed; }

// The name as it grows: whole characters only, and none after the first that does not fit,
// so that a cut never splits one.
struct NameText {
  char bytes[importedNameSize - 1];
  size_t length;
  bool full;
};

void appendToName(NameText *name, const uint8_t *bytes, int length) {
  if (name->length == 0 && (bytes[0] == ' ' || bytes[0] == '#')) return;
  if (name->full || name->length + size_t(length) > sizeof name->bytes) {
    name->full = true;
    return;
  }
  memcpy(name->bytes + name->length, bytes, size_t(length));
  name->length += size_t(length);
}

// Where the part's shown characters start and end without the blanks at either end, counted
// in shown characters; first == last when nothing is left.
void partBounds(TextCursor part, size_t *first, size_t *last) {
  size_t index = 0;
  *first = SIZE_MAX;
  *last = 0;
  uint8_t bytes[4];
  NameCharacter c;
  while (nextCharacter(&part, bytes, &c)) {
    if (!c.shown) continue;
    if (!isBlank(c)) {
      if (*first == SIZE_MAX) *first = index;
      *last = index + 1;
    }
    index++;
  }
  if (*first == SIZE_MAX) *first = *last = 0;
}

void appendPart(NameText *name, TextCursor part, size_t first, size_t last) {
  size_t index = 0;
  uint8_t bytes[4];
  NameCharacter c;
  while (index < last && nextCharacter(&part, bytes, &c)) {
    if (!c.shown) continue;
    if (index >= first) appendToName(name, bytes, c.length);
    index++;
  }
}
}  // namespace

bool holdsText(TextCursor part) {
  size_t first, last;
  partBounds(part, &first, &last);
  return last > first;
}

bool escapesValid(const char *text, const char *end) {
  for (const char *p = text; p < end; p++)
    if (*p == '%' && (end - p < 3 || hexValue(p[1]) < 0 || hexValue(p[2]) < 0)) return false;
  return true;
}

bool nextByte(TextCursor *cursor, uint8_t *byte) {
  if (cursor->at >= cursor->end) return false;
  char c = *cursor->at++;
  if (cursor->percent && c == '%' && cursor->end - cursor->at >= 2) {
    *byte = uint8_t(hexValue(cursor->at[0]) * 16 + hexValue(cursor->at[1]));
    cursor->at += 2;
  } else {
    *byte = uint8_t(cursor->plusIsBlank && c == '+' ? ' ' : c);
  }
  return true;
}

bool startsWithNoCase(const char *text, const char *end, const char *prefix) {
  size_t n = strlen(prefix);
  if (size_t(end - text) < n) return false;
  for (size_t i = 0; i < n; i++)
    if (lowerCase(text[i]) != lowerCase(prefix[i])) return false;
  return true;
}

bool equalsNoCase(const char *text, const char *end, const char *word) {
  return size_t(end - text) == strlen(word) && startsWithNoCase(text, end, word);
}

void buildImportedName(TextCursor issuer, TextCursor account, char out[importedNameSize]) {
  size_t issuerFirst, issuerLast, accountFirst, accountLast;
  partBounds(issuer, &issuerFirst, &issuerLast);
  partBounds(account, &accountFirst, &accountLast);
  NameText name{};
  appendPart(&name, issuer, issuerFirst, issuerLast);
  const uint8_t colon = ':';
  if (issuerLast > issuerFirst && accountLast > accountFirst) appendToName(&name, &colon, 1);
  appendPart(&name, account, accountFirst, accountLast);
  const size_t length = withoutTrailingBlanks(name.bytes, name.length);
  memcpy(out, name.bytes, length);
  out[length] = '\0';
}
