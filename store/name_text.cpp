// Reading a name character by character, as UTF-8 where it is well formed.
#include "store/name_text.h"

namespace {
bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The range the second byte of a sequence must fall in: narrower than 80..BF after E0, ED, F0
// and F4, which is what keeps out overlong forms, surrogates and values past U+10FFFF.
struct Lead {
  int length;  // 0: the byte begins no character
  uint8_t secondLow, secondHigh;
};

Lead leadOf(uint8_t b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

bool isHidden(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// As readNameCharacter; *cutShort tells a character that runs past length from bytes that are
// no UTF-8 at all.
NameCharacter readCharacter(const uint8_t *text, size_t length, bool *cutShort) {
  const NameCharacter lone{1, text[0], false, false};
  *cutShort = false;
  const Lead lead = leadOf(text[0]);
  if (lead.length == 0) return lone;
  uint32_t value = lead.length == 1 ? text[0] : text[0] & (0x7Fu >> lead.length);
  for (int i = 1; i < lead.length; i++) {
    if (size_t(i) >= length) {
      *cutShort = true;
      return lone;
    }
    const uint8_t b = text[i];
    const bool fits = i == 1 ? b >= lead.secondLow && b <= lead.secondHigh : isContinuation(b);
    if (!fits) return lone;
    value = value << 6 | (b & 0x3Fu);
  }
  return {lead.length, value, true, !isHidden(value)};
}
}  // namespace

NameCharacter readNameCharacter(const uint8_t *text, size_t length) {
  bool cutShort;
  return readCharacter(text, length, &cutShort);
}

bool isUtf8(const char *text, size_t length) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(text);
  for (size_t at = 0; at < length;) {
    const NameCharacter c = readNameCharacter(bytes + at, length - at);
    if (!c.wellFormed) return false;
    at += size_t(c.length);
  }
  return true;
}

size_t cutLength(const char *text, size_t length, size_t limit) {
  if (limit > length) limit = length;
  const auto *bytes = reinterpret_cast<const uint8_t *>(text);
  for (size_t at = 0; at < limit;) {
    bool cutShort;
    const NameCharacter c = readCharacter(bytes + at, length - at, &cutShort);
    if (!c.wellFormed && !cutShort) return limit;
    if (cutShort || at + size_t(c.length) > limit) return at;
    at += size_t(c.length);
  }
  return limit;
}

size_t withoutTrailingBlanks(const char *text, size_t length) {
  while (length > 0 && text[length - 1] == ' ') length--;
  return length;
}
