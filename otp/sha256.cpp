// SHA-256 block function (FIPS 180-4 section 6.2.2). SHA-256 has no tables of its own:
// its constants are the high words of sha512Constants (see sha512.cpp).
#include "otp/hash.h"

namespace {

inline uint32_t load32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

} // namespace

void sha256Block(uint32_t state[8], const uint8_t block[64])
{
    uint32_t w[64];
    for (int t = 0; t < 16; ++t)
        w[t] = load32(block + 4 * t);
    for (int t = 16; t < 64; ++t) {
        const uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];

    // One step of section 6.2.2, the constant of step t being the high word of SHA-512 constant
    // t; the eight steps of each pass rename the working variables instead of moving them.
#define KAVRIN_SHA256_STEP(a, b, c, d, e, f, g, h, t)                                          \
    do {                                                                                       \
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) +                     \
                            ((e & f) ^ (~e & g)) + sha512Constants[2 * (t)] + w[t];            \
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) +                         \
                            ((a & b) ^ (a & c) ^ (b & c));                                     \
        d += t1;                                                                               \
        h = t1 + t2;                                                                           \
    } while (0)

    for (int t = 0; t < 64; t += 8) {
        KAVRIN_SHA256_STEP(a, b, c, d, e, f, g, h, t);
        KAVRIN_SHA256_STEP(h, a, b, c, d, e, f, g, t + 1);
        KAVRIN_SHA256_STEP(g, h, a, b, c, d, e, f, t + 2);
        KAVRIN_SHA256_STEP(f, g, h, a, b, c, d, e, t + 3);
        KAVRIN_SHA256_STEP(e, f, g, h, a, b, c, d, t + 4);
        KAVRIN_SHA256_STEP(d, e, f, g, h, a, b, c, t + 5);
        KAVRIN_SHA256_STEP(c, d, e, f, g, h, a, b, t + 6);
        KAVRIN_SHA256_STEP(b, c, d, e, f, g, h, a, t + 7);
    }
#undef KAVRIN_SHA256_STEP

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}
