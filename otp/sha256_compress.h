#pragma once
// The SHA-256 compression on sixteen message words (FIPS 180-4 6.2.2), shared by the block
// function and the key derivation's loop. Inlined and fully unrolled with every index a
// constant: where a caller's words are constants (the padding), the compiler folds them in.
#include <cstdint>

#include "otp/hash.h"

namespace sha256detail {

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// w is overwritten by the schedule.
__attribute__((always_inline)) inline void compressWords(uint32_t state[8], uint32_t w[16]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];

  // Step t, with the schedule kept as a ring of sixteen words; the constant of step t is the
  // high word of SHA-512 constant t.
#define KAVRIN_STEP(a, b, c, d, e, f, g, h, t)                                                \
  do {                                                                                        \
    if ((t) >= 16) {                                                                          \
      const uint32_t x = w[((t)-15) & 15], y = w[((t)-2) & 15];                               \
      w[(t)&15] += (rotr(y, 17) ^ rotr(y, 19) ^ (y >> 10)) + w[((t)-7) & 15] +                \
                   (rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3));                                     \
    }                                                                                         \
    const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) +  \
                        sha512Constants[2 * (t)] + w[(t)&15];                                 \
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b))); \
    d += t1;                                                                                  \
    h = t1 + t2;                                                                              \
  } while (0)
#define KAVRIN_EIGHT_STEPS(t)                   \
  KAVRIN_STEP(a, b, c, d, e, f, g, h, (t));     \
  KAVRIN_STEP(h, a, b, c, d, e, f, g, (t) + 1); \
  KAVRIN_STEP(g, h, a, b, c, d, e, f, (t) + 2); \
  KAVRIN_STEP(f, g, h, a, b, c, d, e, (t) + 3); \
  KAVRIN_STEP(e, f, g, h, a, b, c, d, (t) + 4); \
  KAVRIN_STEP(d, e, f, g, h, a, b, c, (t) + 5); \
  KAVRIN_STEP(c, d, e, f, g, h, a, b, (t) + 6); \
  KAVRIN_STEP(b, c, d, e, f, g, h, a, (t) + 7)

  KAVRIN_EIGHT_STEPS(0);
  KAVRIN_EIGHT_STEPS(8);
  KAVRIN_EIGHT_STEPS(16);
  KAVRIN_EIGHT_STEPS(24);
  KAVRIN_EIGHT_STEPS(32);
  KAVRIN_EIGHT_STEPS(40);
  KAVRIN_EIGHT_STEPS(48);
  KAVRIN_EIGHT_STEPS(56);
#undef KAVRIN_EIGHT_STEPS
#undef KAVRIN_STEP

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

}  // namespace sha256detail
