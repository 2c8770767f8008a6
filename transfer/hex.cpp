// Hexadecimal text (RFC 4648 section 8, either case) to bytes and back.
#include "transfer/hex.h"

#include "otp/wipe.h"

// Converts between bytes and digit pairs, high half first: "4f" is 4 << 4 | 15, or 79.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool hexDecode(const char *text, size_t length, uint8_t *output, size_t capacity,
               size_t *written) {
  *written = 0;
  if (length % 2 != 0 || length / 2 > capacity) return false;
  for (size_t i = 0; i < length; i += 2) {
    const int high = hexValue(text[i]), low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) {
      // Only the pairs before this one were written: in "0a1g" the second pair fails at i = 2, so
      // one byte is wiped. *written is still 0.
      wipeBytes(output, i / 2);
      return false;
    }
    output[i / 2] = uint8_t(high << 4 | low);
  }
  *written = length / 2;
  return true;
}

void hexEncode(const uint8_t *data, size_t length, char *text) {
  static const char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < length; i++) {
    text[2 * i] = digits[data[i] >> 4];
    text[2 * i + 1] = digits[data[i] & 15];
  }
  text[2 * length] = '\0';
}
