// Standard base64 (RFC 4648 section 4), as a migration link carries its message.
#include "otp/wipe.h"
#include "transfer/base64.h"

namespace {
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
