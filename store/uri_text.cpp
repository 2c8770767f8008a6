// Percent escapes, case-blind comparisons and the imported account's name.
#include "store/uri_text.h"

#include <cstring>

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool isControl(uint8_t c) { return c < 0x20 || c == 0x7F; }

// The name as it grows: one byte beyond maxNameLength is kept, enough to see whether the cut
// falls inside a character; the rest is not needed.
struct NameText {
  char bytes[maxNameLength + 1];
  size_t length;
};

void appendToName(NameText *name, uint8_t c) {
  if (name->length == 0 && (c == ' ' || c == '#')) return;
  if (name->length < sizeof name->bytes) name->bytes[name->length++] = char(c);
}

// Where the part's kept bytes (control characters dropped) start and end without the blanks
// at either end, counted in kept bytes; first == last when nothing is left.
void partBounds(TextCursor part, size_t *first, size_t *last) {
  size_t index = 0;
  *first = SIZE_MAX;
  *last = 0;
  uint8_t c;
  while (nextByte(&part, &c)) {
    if (isControl(c)) continue;
    if (c != ' ') {
      if (*first == SIZE_MAX) *first = index;
      *last = index + 1;
    }
    index++;
  }
  if (*first == SIZE_MAX) *first = *last = 0;
}

void appendPart(NameText *name, TextCursor part, size_t first, size_t last) {
  size_t index = 0;
  uint8_t c;
  while (index < last && nextByte(&part, &c)) {
    if (isControl(c)) continue;
    if (index >= first) appendToName(name, c);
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

void buildImportedName(TextCursor issuer, TextCursor account, char out[maxNameLength + 1]) {
  size_t issuerFirst, issuerLast, accountFirst, accountLast;
  partBounds(issuer, &issuerFirst, &issuerLast);
  partBounds(account, &accountFirst, &accountLast);
  NameText name{};
  appendPart(&name, issuer, issuerFirst, issuerLast);
  if (issuerLast > issuerFirst && accountLast > accountFirst) appendToName(&name, ':');
  appendPart(&name, account, accountFirst, accountLast);
  size_t length = name.length;
  if (length > size_t(maxNameLength)) {
    // A byte 10xxxxxx at the cut continues a character: the cut moves to that character's
    // first byte (at most three back; text that is no UTF-8 is cut where it stands).
    length = maxNameLength;
    for (int back = 0; back < 3 && length > 0 && (uint8_t(name.bytes[length]) & 0xC0) == 0x80;
         back++)
      length--;
    if ((uint8_t(name.bytes[length]) & 0xC0) == 0x80) length = maxNameLength;
  }
  while (length > 0 && name.bytes[length - 1] == ' ') length--;
  memcpy(out, name.bytes, length);
  out[length] = '\0';
}
