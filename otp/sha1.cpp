// SHA-1 block function (FIPS 180-4 section 6.1.2).
#include "otp/hash.h"

namespace {

inline uint32_t load32(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four functions of FIPS 180-4 section 4.1.1.
inline uint32_t ch(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (~x & z); }
inline uint32_t parity(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t maj(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (x & z) ^ (y & z); }

// Word t of the 80-word message schedule, W[t] = ROTL1(W[t-3] xor W[t-8] xor W[t-14] xor W[t-16])
// from t = 16 on, formed by the step that first needs it. (A separate loop over t = 16 to 79
// before the steps is the same computation, but compilers tend to vectorise it two words at a
// time, and reading W[t-3] back from such a paired store stalls: it ran at less than half the
// speed in measurements with GCC 12 at -O2.)
inline uint32_t scheduleWord(uint32_t w[80], int t) {
  if (t >= 16) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  return w[t];
}

}  // namespace

void sha1Block(uint32_t state[5], const uint8_t block[64]) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = load32(block + 4 * t);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

  // One step of section 6.1.2: T = ROTL5(a) + f(b, c, d) + e + K + W[t]; e = d; d = c;
  // c = ROTL30(b); b = a; a = T. The five steps of each pass rename the working variables
  // instead of moving them: the new a is stored in e's variable, b is rotated in place.
#define KAVRIN_SHA1_STEP(a, b, c, d, e, f, k, t)             \
  do {                                                       \
    e += rotl(a, 5) + f(b, c, d) + (k) + scheduleWord(w, t); \
    b = rotl(b, 30);                                         \
  } while (0)

#define KAVRIN_SHA1_PASS(f, k, t)                   \
  do {                                              \
    KAVRIN_SHA1_STEP(a, b, c, d, e, f, k, t);       \
    KAVRIN_SHA1_STEP(e, a, b, c, d, f, k, (t) + 1); \
    KAVRIN_SHA1_STEP(d, e, a, b, c, f, k, (t) + 2); \
    KAVRIN_SHA1_STEP(c, d, e, a, b, f, k, (t) + 3); \
    KAVRIN_SHA1_STEP(b, c, d, e, a, f, k, (t) + 4); \
  } while (0)

  // FIPS 180-4 section 4.2.1: four groups of 20 steps with Ch, Parity, Maj, Parity.
  for (int t = 0; t < 20; t += 5) KAVRIN_SHA1_PASS(ch, 0x5a827999u, t);
  for (int t = 20; t < 40; t += 5) KAVRIN_SHA1_PASS(parity, 0x6ed9eba1u, t);
  for (int t = 40; t < 60; t += 5) KAVRIN_SHA1_PASS(maj, 0x8f1bbcdcu, t);
  for (int t = 60; t < 80; t += 5) KAVRIN_SHA1_PASS(parity, 0xca62c1d6u, t);
#undef KAVRIN_SHA1_PASS
#undef KAVRIN_SHA1_STEP

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}
