// Standard base64 (RFC 4648 section 4), as a migration link carries its message and an Aegis
// vault its sealed contents.
#include "otp/wipe.h"
#include "transfer/base64.h"

namespace {
const char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == ' ') return 62;  // a "+" that the link's query made a blank
  if (c == '/') return 63;
  return -1;
}
}  // namespace

long base64Decode(const char *text, size_t length, uint8_t *output, size_t capacity) {
  size_t padding = 0;
  while (padding < 2 && length > padding && text[length - 1 - padding] == '=') padding++;
  // With its padding the text comes in groups of four; without it, a group of one character
  // carries no whole byte.
  if (padding > 0 && length % 4 != 0) return -1;
  size_t characters = length - padding;
  if (characters % 4 == 1) return -1;
  size_t bytes = characters / 4 * 3 + (characters % 4 == 0 ? 0 : characters % 4 - 1);
  if (bytes > capacity) return -1;
  uint32_t bits = 0;
  int held = 0;
  size_t n = 0;
  for (size_t i = 0; i < characters; i++) {
    int value = base64Value(text[i]);
    if (value < 0) {
      wipeBytes(output, n);
      return -1;
    }
    bits = (bits << 6) | uint32_t(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      output[n++] = uint8_t(bits >> held);
    }
  }
  return long(n);
}

void base64Encode(const uint8_t *data, size_t length, char *text) {
  size_t n = 0;
  for (size_t i = 0; i < length; i += 3) {
    const size_t held = length - i < 3 ? length - i : 3;
    uint32_t group = 0;
    for (size_t k = 0; k < 3; k++) group = group << 8 | (k < held ? data[i + k] : 0u);
    for (size_t k = 0; k < 4; k++)
      text[n++] = k <= held ? base64Alphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  text[n] = '\0';
}
