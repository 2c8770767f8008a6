// The portable SHA-256 kernels: PBKDF2's repeated HMAC step on message words, with the padding
// of its one message shape written in as constants, so the loop neither converts bytes nor
// builds padding.
#include <cstring>

#include "otp/hash.h"
#include "otp/sha256_compress.h"
#include "otp/sha256_dispatch.h"
#include "otp/wipe.h"

namespace {

using sha256detail::compressWords;

// The 32 bytes m as the second block of a 96-byte message: m, 0x80, zeros, the bit length 768
// (FIPS 180-4 5.1.1). Both HMAC hashes of PBKDF2's loop have this shape.
__attribute__((always_inline)) inline void compressPadded32(uint32_t state[8], const uint32_t m[8],
                                                            uint32_t w[16]) {
  for (int i = 0; i < 8; ++i) w[i] = m[i];
  w[8] = 0x80000000u;
  for (int i = 9; i < 15; ++i) w[i] = 0;
  w[15] = 96 * 8;
  compressWords(state, w);
}

void hmacRoundsPortable(const Sha256HmacStates &states, uint32_t u[8], uint32_t t[8],
                        uint32_t count) {
  uint32_t w[16];
  uint32_t s[8];
  for (uint32_t round = 0; round < count; ++round) {
    std::memcpy(s, states.inner, sizeof s);
    compressPadded32(s, u, w);  // inner hash: key XOR ipad, then u
    std::memcpy(u, states.outer, sizeof s);
    compressPadded32(u, s, w);  // outer hash: key XOR opad, then the inner digest
    for (int i = 0; i < 8; ++i) t[i] ^= u[i];
  }
  // The inner digest and the schedule of the last hash are key material.
  wipeBytes(w, sizeof w);
  wipeBytes(s, sizeof s);
}

}  // namespace

const Sha256Kernels sha256PortableKernels = {sha256Block, hmacRoundsPortable};

void sha256HmacPrepare(const Sha256Kernels &kernels, const uint8_t *key, size_t keyLength,
                       Sha256HmacStates &states) {
  // RFC 2104: a key of at most one block is zero-filled to the block, never hashed.
  uint8_t block[64];
  std::memset(block, 0, sizeof block);
  if (keyLength > 0) std::memcpy(block, key, keyLength > 64 ? 64 : keyLength);
  for (int i = 0; i < 8; ++i) {
    states.inner[i] = sha512InitialValues[2 * i];  // SHA-256 initial value i (FIPS 180-4 5.3.3)
    states.outer[i] = sha512InitialValues[2 * i];
  }
  for (uint8_t &byte : block) byte ^= 0x36;
  kernels.block(states.inner, block);
  for (uint8_t &byte : block) byte ^= 0x36 ^ 0x5c;
  kernels.block(states.outer, block);
  wipeBytes(block, sizeof block);
}
