// SHA-512 block function (FIPS 180-4 section 6.4.2) and the constant tables that SHA-512 and
// SHA-256 share.
#include "otp/hash.h"

// FIPS 180-4 section 4.2.3: the 80 SHA-512 constants, each as high word then low word.
// The high words of the first 64 entries are the SHA-256 constants of section 4.2.2.
const uint32_t sha512Constants[160] = {
    0x428a2f98, 0xd728ae22, 0x71374491, 0x23ef65cd, 0xb5c0fbcf, 0xec4d3b2f, 0xe9b5dba5, 0x8189dbbc,
    0x3956c25b, 0xf348b538, 0x59f111f1, 0xb605d019, 0x923f82a4, 0xaf194f9b, 0xab1c5ed5, 0xda6d8118,
    0xd807aa98, 0xa3030242, 0x12835b01, 0x45706fbe, 0x243185be, 0x4ee4b28c, 0x550c7dc3, 0xd5ffb4e2,
    0x72be5d74, 0xf27b896f, 0x80deb1fe, 0x3b1696b1, 0x9bdc06a7, 0x25c71235, 0xc19bf174, 0xcf692694,
    0xe49b69c1, 0x9ef14ad2, 0xefbe4786, 0x384f25e3, 0x0fc19dc6, 0x8b8cd5b5, 0x240ca1cc, 0x77ac9c65,
    0x2de92c6f, 0x592b0275, 0x4a7484aa, 0x6ea6e483, 0x5cb0a9dc, 0xbd41fbd4, 0x76f988da, 0x831153b5,
    0x983e5152, 0xee66dfab, 0xa831c66d, 0x2db43210, 0xb00327c8, 0x98fb213f, 0xbf597fc7, 0xbeef0ee4,
    0xc6e00bf3, 0x3da88fc2, 0xd5a79147, 0x930aa725, 0x06ca6351, 0xe003826f, 0x14292967, 0x0a0e6e70,
    0x27b70a85, 0x46d22ffc, 0x2e1b2138, 0x5c26c926, 0x4d2c6dfc, 0x5ac42aed, 0x53380d13, 0x9d95b3df,
    0x650a7354, 0x8baf63de, 0x766a0abb, 0x3c77b2a8, 0x81c2c92e, 0x47edaee6, 0x92722c85, 0x1482353b,
    0xa2bfe8a1, 0x4cf10364, 0xa81a664b, 0xbc423001, 0xc24b8b70, 0xd0f89791, 0xc76c51a3, 0x0654be30,
    0xd192e819, 0xd6ef5218, 0xd6990624, 0x5565a910, 0xf40e3585, 0x5771202a, 0x106aa070, 0x32bbd1b8,
    0x19a4c116, 0xb8d2d0c8, 0x1e376c08, 0x5141ab53, 0x2748774c, 0xdf8eeb99, 0x34b0bcb5, 0xe19b48a8,
    0x391c0cb3, 0xc5c95a63, 0x4ed8aa4a, 0xe3418acb, 0x5b9cca4f, 0x7763e373, 0x682e6ff3, 0xd6b2b8a3,
    0x748f82ee, 0x5defb2fc, 0x78a5636f, 0x43172f60, 0x84c87814, 0xa1f0ab72, 0x8cc70208, 0x1a6439ec,
    0x90befffa, 0x23631e28, 0xa4506ceb, 0xde82bde9, 0xbef9a3f7, 0xb2c67915, 0xc67178f2, 0xe372532b,
    0xca273ece, 0xea26619c, 0xd186b8c7, 0x21c0c207, 0xeada7dd6, 0xcde0eb1e, 0xf57d4f7f, 0xee6ed178,
    0x06f067aa, 0x72176fba, 0x0a637dc5, 0xa2c898a6, 0x113f9804, 0xbef90dae, 0x1b710b35, 0x131c471b,
    0x28db77f5, 0x23047d84, 0x32caab7b, 0x40c72493, 0x3c9ebe0a, 0x15c9bebc, 0x431d67c4, 0x9c100d4c,
    0x4cc5d4be, 0xcb3e42b6, 0x597f299c, 0xfc657e2a, 0x5fcb6fab, 0x3ad6faec, 0x6c44198c, 0x4a475817,
};

// FIPS 180-4 section 5.3.5: the 8 SHA-512 initial values, each as high word then low word.
// The high words are the SHA-256 initial values of section 5.3.3.
const uint32_t sha512InitialValues[16] = {
    0x6a09e667, 0xf3bcc908, 0xbb67ae85, 0x84caa73b, 0x3c6ef372, 0xfe94f82b, 0xa54ff53a, 0x5f1d36f1,
    0x510e527f, 0xade682d1, 0x9b05688c, 0x2b3e6c1f, 0x1f83d9ab, 0xfb41bd6b, 0x5be0cd19, 0x137e2179,
};

namespace {

// Each byte is widened to 64 bits before its shift, since shifting a promoted int by 32 or more
// would be undefined. Reading byte by byte makes the result independent of the host's byte order
// and puts no alignment demand on p: bytes 01 02 03 04 05 06 07 08 give 0x0102030405060708.
inline uint64_t load64(const uint8_t *p) {
  return (uint64_t(p[0]) << 56) | (uint64_t(p[1]) << 48) | (uint64_t(p[2]) << 40) |
         (uint64_t(p[3]) << 32) | (uint64_t(p[4]) << 24) | (uint64_t(p[5]) << 16) |
         (uint64_t(p[6]) << 8) | uint64_t(p[7]);
}

// n must lie in 1 to 63: with n = 0 the left shift would be by 64, which is undefined for a 64-bit
// value.
inline uint64_t rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Joins the two table halves of constant t, for t from 0 to 79. For t = 1 it reads entries 2 and 3
// and gives 0x7137449123ef65cd.
inline uint64_t constant(int t) {
  return (uint64_t(sha512Constants[2 * t]) << 32) | sha512Constants[2 * t + 1];
}

}  // namespace

// Adds one block into the running state, so the caller sets the initial values before the first
// block and passes blocks in message order. Padding is the caller's work too: exactly 128 bytes
// are read.
void sha512Block(uint64_t state[8], const uint8_t block[128]) {
  uint64_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = load64(block + 8 * t);
  // Must run upwards, because each word depends on the one two places back. Word 16 is made from
  // words 0, 1, 9 and 14; word 18 already needs word 16.
  for (int t = 16; t < 80; ++t) {
    // The third term of s0 and of s1 is a plain shift, not a rotation, so its low bits drop out.
    const uint64_t s0 = rotr(w[t - 15], 1) ^ rotr(w[t - 15], 8) ^ (w[t - 15] >> 7);
    const uint64_t s1 = rotr(w[t - 2], 19) ^ rotr(w[t - 2], 61) ^ (w[t - 2] >> 6);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }

  // The steps work on copies because the starting state is needed again for the additions at the
  // end.
  uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint64_t e = state[4], f = state[5], g = state[6], h = state[7];

  // One step of section 6.4.2; the eight steps of each pass rename the working variables
  // instead of moving them.
#define KAVRIN_SHA512_STEP(a, b, c, d, e, f, g, h, t)                                              \
  do {                                                                                             \
    const uint64_t t1 =                                                                            \
        h + (rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41)) + ((e & f) ^ (~e & g)) + constant(t) + w[t]; \
    const uint64_t t2 = (rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39)) + ((a & b) ^ (a & c) ^ (b & c)); \
    d += t1;                                                                                       \
    h = t1 + t2;                                                                                   \
  } while (0)

  // Eight renamings bring every variable back to its own role, so each pass can start with the
  // same argument order. Ten passes make the 80 steps.
  for (int t = 0; t < 80; t += 8) {
    KAVRIN_SHA512_STEP(a, b, c, d, e, f, g, h, t);
    // The step before left the new a in h and the new e in d, hence h comes first here and d
    // fifth.
    KAVRIN_SHA512_STEP(h, a, b, c, d, e, f, g, t + 1);
    KAVRIN_SHA512_STEP(g, h, a, b, c, d, e, f, t + 2);
    KAVRIN_SHA512_STEP(f, g, h, a, b, c, d, e, t + 3);
    KAVRIN_SHA512_STEP(e, f, g, h, a, b, c, d, t + 4);
    KAVRIN_SHA512_STEP(d, e, f, g, h, a, b, c, t + 5);
    KAVRIN_SHA512_STEP(c, d, e, f, g, h, a, b, t + 6);
    // This last step writes its results to e and a, so the names match the state words again.
    KAVRIN_SHA512_STEP(b, c, d, e, f, g, h, a, t + 7);
  }
#undef KAVRIN_SHA512_STEP

  // Adds the starting state back, word by word modulo 2^64. Without this the steps could be run
  // backwards from the result.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}
