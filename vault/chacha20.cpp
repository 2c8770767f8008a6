// ChaCha20 of RFC 8439, sections 2.1 to 2.4.
#include "vault/chacha20.h"

#include "otp/wipe.h"

namespace {

// RFC 8439, 2.3: "expand 32-byte k" as four little-endian words.
constexpr uint32_t sigma[4] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};

uint32_t rotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// Byte by byte, so the state comes out the same on a big-endian host.
uint32_t loadLittleEndian(const uint8_t *bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

void storeLittleEndian(uint32_t value, uint8_t *bytes) {
  bytes[0] = uint8_t(value);
  bytes[1] = uint8_t(value >> 8);
  bytes[2] = uint8_t(value >> 16);
  bytes[3] = uint8_t(value >> 24);
}

// RFC 8439, 2.1
void quarterRound(uint32_t x[16], int a, int b, int c, int d) {
  x[a] += x[b];
  x[d] ^= x[a];
  x[d] = rotateLeft(x[d], 16);
  x[c] += x[d];
  x[b] ^= x[c];
  x[b] = rotateLeft(x[b], 12);
  x[a] += x[b];
  x[d] ^= x[a];
  x[d] = rotateLeft(x[d], 8);
  x[c] += x[d];
  x[b] ^= x[c];
  x[b] = rotateLeft(x[b], 7);
}

}  // namespace

void chacha20Block(const uint32_t state[16], uint8_t block[64]) {
  uint32_t x[16];  // working state: as secret as the key it mixes
  for (int i = 0; i < 16; i++) x[i] = state[i];
  for (int round = 0; round < 10; round++) {
    quarterRound(x, 0, 4, 8, 12);
    quarterRound(x, 1, 5, 9, 13);
    quarterRound(x, 2, 6, 10, 14);
    quarterRound(x, 3, 7, 11, 15);
    quarterRound(x, 0, 5, 10, 15);
    quarterRound(x, 1, 6, 11, 12);
    quarterRound(x, 2, 7, 8, 13);
    quarterRound(x, 3, 4, 9, 14);
  }
  for (int i = 0; i < 16; i++) storeLittleEndian(x[i] + state[i], block + 4 * i);
  wipeBytes(x, sizeof x);
}

void chacha20Xor(const uint8_t key[32], const uint8_t nonce[12], uint32_t counter, uint8_t *data,
                 int32_t length) {
  if (length <= 0) return;
  uint32_t state[16];
  uint8_t keystream[64];
  for (int i = 0; i < 4; i++) state[i] = sigma[i];
  for (int i = 0; i < 8; i++) state[4 + i] = loadLittleEndian(key + 4 * i);
  state[12] = counter;
  for (int i = 0; i < 3; i++) state[13 + i] = loadLittleEndian(nonce + 4 * i);

  while (length > 0) {
    chacha20Block(state, keystream);
    int32_t n = length < 64 ? length : 64;
    for (int32_t i = 0; i < n; i++) data[i] ^= keystream[i];
    data += n;
    length -= n;
    state[12]++;  // unsigned: wraps to 0 and never carries into the nonce words
  }
  wipeBytes(state, sizeof state);
  wipeBytes(keystream, sizeof keystream);
}
