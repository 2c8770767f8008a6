// Base32 codec with the RFC 4648 section 6 alphabet.
#include "otp/base32.h"

const char base32Alphabet[33] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

int base32Decode(const char *text, uint8_t *output, int capacity) {
  // The accumulator keeps the not yet used bits in its low `bits` bits (never more than 12);
  // older bits shift out at the top.
  uint32_t accumulator = 0;
  int bits = 0;
  int count = 0;
  for (const char *p = text; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == ' ' || c == '\t' || c == '-' || c == '=') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    uint32_t value;
    if (c >= 'A' && c <= 'Z')
      value = c - 'A';
    else if (c >= '2' && c <= '7')
      value = c - '2' + 26;
    else
      return -1;
    accumulator = (accumulator << 5) | value;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      // The capacity is tested only when a byte is due: a text that decodes to exactly
      // capacity bytes succeeds, also when later characters add only left-over bits.
      if (count >= capacity) return -1;
      output[count++] = static_cast<uint8_t>(accumulator >> bits);
    }
  }
  // Left-over bits (fewer than 8) are dropped whatever their value.
  return count;
}

void base32Encode(const uint8_t *data, int length, char *text) {
  uint32_t accumulator = 0;
  int bits = 0;
  char *out = text;
  for (int i = 0; i < length; ++i) {
    accumulator = (accumulator << 8) | data[i];
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      *out++ = base32Alphabet[(accumulator >> bits) & 31];
    }
  }
  // 1 to 4 bits remain: they go to the top of one more 5-bit group, its low bits zero.
  if (bits > 0) *out++ = base32Alphabet[(accumulator << (5 - bits)) & 31];
  *out = '\0';
}
