// SHA-256 block function (FIPS 180-4 section 6.2.2). SHA-256 has no tables of its own:
// its constants are the high words of sha512Constants (see sha512.cpp).
#include "otp/hash.h"
#include "otp/sha256_compress.h"

void sha256Block(uint32_t state[8], const uint8_t block[64]) {
  uint32_t w[16];
  for (int t = 0; t < 16; ++t) {
    const uint8_t *p = block + 4 * t;
    w[t] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  }
  sha256detail::compressWords(state, w);
}
