// base32Decode and base32Encode on arbitrary bytes: decoding the encoding gives the bytes back,
// decoding is idempotent on its own output, and neither ever writes past the room it was given.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "otp/base32.h"

namespace {
constexpr int maxData = 1024;
constexpr int guardSize = 16;
constexpr uint8_t guardByte = 0xA5;

struct Guarded {
  uint8_t bytes[maxData + guardSize];
  void arm(int used) { memset(bytes + used, guardByte, sizeof bytes - size_t(used)); }
  bool intact(int used) const {
    for (size_t i = size_t(used); i < sizeof bytes; i++)
      if (bytes[i] != guardByte) return false;
    return true;
  }
};

bool inAlphabet(const char *text) { return strspn(text, base32Alphabet) == strlen(text); }

// Encodes data, checks the text's exact length and alphabet, and decodes it back with exactly
// the room it needs (and one byte less, which must fail without writing past that room).
void roundTrip(const uint8_t *data, int length) {
  static char text[base32TextSize(maxData) + guardSize];
  int textLength = base32TextSize(length) - 1;
  memset(text, guardByte, sizeof text);
  base32Encode(data, length, text);
  FUZZ_CHECK(int(strlen(text)) == textLength);
  FUZZ_CHECK(textLength == (length * 8 + 4) / 5);
  for (size_t i = size_t(textLength) + 1; i < sizeof text; i++)
    FUZZ_CHECK(uint8_t(text[i]) == guardByte);
  FUZZ_CHECK(inAlphabet(text));

  static Guarded decoded;
  decoded.arm(length);
  FUZZ_CHECK(base32Decode(text, decoded.bytes, length) == length);
  FUZZ_CHECK(memcmp(decoded.bytes, data, size_t(length)) == 0);
  FUZZ_CHECK(decoded.intact(length));
  if (length > 0) {
    decoded.arm(length - 1);
    FUZZ_CHECK(base32Decode(text, decoded.bytes, length - 1) == -1);
    FUZZ_CHECK(decoded.intact(length - 1));
  }
}

// Decodes arbitrary text into a capacity taken from the input: the result is -1 or a count
// within the capacity, nothing lands past it, and re-encoding gives a text that decodes to the
// same bytes (the compact form).
void decodeText(const char *text, int capacity) {
  static Guarded decoded;
  decoded.arm(capacity);
  int n = base32Decode(text, decoded.bytes, capacity);
  FUZZ_CHECK(decoded.intact(capacity));
  FUZZ_CHECK(n == -1 || (n >= 0 && n <= capacity));
  if (n < 0) {
    // Refused for a foreign character, or for more bytes than the capacity: with the largest
    // room a text without a foreign character must decode.
    static Guarded wide;
    wide.arm(maxData);
    int all = base32Decode(text, wide.bytes, maxData);
    FUZZ_CHECK(all == -1 || all > capacity);
    return;
  }
  // Every accepted character counts 5 bits; a foreign one would have been refused.
  int bits = 0;
  for (const char *p = text; *p; p++)
    if (!strchr(" \t-=", *p)) bits += 5;
  FUZZ_CHECK(n == bits / 8);
  roundTrip(decoded.bytes, n);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > maxData) return 0;
  roundTrip(data + 1, int(size - 1));
  // The first byte picks the capacity; the rest, cut at its first NUL, is the text.
  static char text[maxData + 1];
  memcpy(text, data + 1, size - 1);
  text[size - 1] = '\0';
  decodeText(text, data[0] % 81);
  return 0;
}
