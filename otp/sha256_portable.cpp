// The portable SHA-256 kernels: PBKDF2's repeated HMAC step on message words, with the padding
// of its one message shape written in as constants, so the loop neither converts bytes nor
// builds padding.
#include <cstring>

#include "otp/hash.h"
#include "otp/sha256_dispatch.h"
#include "otp/wipe.h"

namespace {

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// FIPS 180-4 6.2.2 on sixteen message words, w being overwritten by the schedule. Fully
// unrolled with every index a constant: where the caller's words are constants (the padding),
// the compiler folds them into the schedule.
__attribute__((always_inline)) inline void compressWords(uint32_t state[8], uint32_t w[16])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];

    // Step t, with the schedule kept as a ring of sixteen words; the constant of step t is the
    // high word of SHA-512 constant t.
#define KAVRIN_STEP(a, b, c, d, e, f, g, h, t)                                                  \
    do {                                                                                       \
        if ((t) >= 16) {                                                                       \
            const uint32_t x = w[((t) - 15) & 15], y = w[((t) - 2) & 15];                      \
            w[(t) & 15] += (rotr(y, 17) ^ rotr(y, 19) ^ (y >> 10)) + w[((t) - 7) & 15] +       \
                           (rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3));                              \
        }                                                                                      \
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + \
                            sha512Constants[2 * (t)] + w[(t) & 15];                            \
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b))); \
        d += t1;                                                                               \
        h = t1 + t2;                                                                           \
    } while (0)
#define KAVRIN_EIGHT_STEPS(t)                                                                  \
    KAVRIN_STEP(a, b, c, d, e, f, g, h, (t));                                                  \
    KAVRIN_STEP(h, a, b, c, d, e, f, g, (t) + 1);                                              \
    KAVRIN_STEP(g, h, a, b, c, d, e, f, (t) + 2);                                              \
    KAVRIN_STEP(f, g, h, a, b, c, d, e, (t) + 3);                                              \
    KAVRIN_STEP(e, f, g, h, a, b, c, d, (t) + 4);                                              \
    KAVRIN_STEP(d, e, f, g, h, a, b, c, (t) + 5);                                              \
    KAVRIN_STEP(c, d, e, f, g, h, a, b, (t) + 6);                                              \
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

// The 32 bytes m as the second block of a 96-byte message: m, 0x80, zeros, the bit length 768
// (FIPS 180-4 5.1.1). Both HMAC hashes of PBKDF2's loop have this shape.
__attribute__((always_inline)) inline void compressPadded32(uint32_t state[8], const uint32_t m[8],
                                                            uint32_t w[16])
{
    for (int i = 0; i < 8; ++i)
        w[i] = m[i];
    w[8] = 0x80000000u;
    for (int i = 9; i < 15; ++i)
        w[i] = 0;
    w[15] = 96 * 8;
    compressWords(state, w);
}

void hmacRoundsPortable(const Sha256HmacStates &states, uint32_t u[8], uint32_t t[8],
                        uint32_t count)
{
    uint32_t w[16];
    uint32_t s[8];
    for (uint32_t round = 0; round < count; ++round) {
        std::memcpy(s, states.inner, sizeof s);
        compressPadded32(s, u, w);  // inner hash: key XOR ipad, then u
        std::memcpy(u, states.outer, sizeof s);
        compressPadded32(u, s, w);  // outer hash: key XOR opad, then the inner digest
        for (int i = 0; i < 8; ++i)
            t[i] ^= u[i];
    }
    // The inner digest and the schedule of the last hash are key material.
    wipeBytes(w, sizeof w);
    wipeBytes(s, sizeof s);
}

} // namespace

const Sha256Kernels sha256PortableKernels = {sha256Block, hmacRoundsPortable};

void sha256HmacPrepare(const Sha256Kernels &kernels, const uint8_t *key, size_t keyLength,
                       Sha256HmacStates &states)
{
    // RFC 2104: a key of at most one block is zero-filled to the block, never hashed.
    uint8_t block[64];
    std::memset(block, 0, sizeof block);
    if (keyLength > 0)
        std::memcpy(block, key, keyLength > 64 ? 64 : keyLength);
    for (int i = 0; i < 8; ++i) {
        states.inner[i] = sha512InitialValues[2 * i];  // SHA-256 initial value i (FIPS 180-4 5.3.3)
        states.outer[i] = sha512InitialValues[2 * i];
    }
    for (uint8_t &byte : block)
        byte ^= 0x36;
    kernels.block(states.inner, block);
    for (uint8_t &byte : block)
        byte ^= 0x36 ^ 0x5c;
    kernels.block(states.outer, block);
    wipeBytes(block, sizeof block);
}
