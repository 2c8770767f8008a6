// PBKDF2 of RFC 8018, section 5.2, with HMAC-SHA256 and dkLen = 32: only T_1 is needed.
//
// The password is the HMAC key of every iteration, so its inner and outer states are compressed
// once; each further iteration is then two compressions of U padded as the tail of a 96-byte
// message, on the fastest kernels this CPU has. The keys are those of one hmac() per iteration.
#include "vault/pbkdf2.h"

#include <cassert>
#include <cstring>

#include "otp/hash.h"
#include "otp/hmac.h"
#include "otp/sha256_dispatch.h"
#include "otp/wipe.h"

namespace {
constexpr size_t maxSaltLength = 60;      // salt and block index fill one 64-byte HMAC block
constexpr size_t maxPasswordLength = 64;  // one SHA-256 block: the key is never hashed first

void loadWords(const uint8_t bytes[32], uint32_t words[8]) {
  for (int i = 0; i < 8; i++)
    words[i] = uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16 |
               uint32_t(bytes[4 * i + 2]) << 8 | uint32_t(bytes[4 * i + 3]);
}

// A word at a time, each swapped in a register: assembled byte by byte, the bytes were
// gathered in a stack temporary on their way to the output, a copy of the key no wipe reaches.
void storeWords(const uint32_t words[8], uint8_t bytes[32]) {
  for (int i = 0; i < 8; i++) {
    uint32_t bigEndian = words[i];
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    bigEndian = __builtin_bswap32(bigEndian);
#endif
    memcpy(bytes + 4 * i, &bigEndian, 4);
  }
}
}  // namespace

void pbkdf2HmacSha256(const uint8_t *password, size_t passwordLength, const uint8_t *salt,
                      size_t saltLength, uint32_t iterations, uint8_t key[32]) {
  // A longer salt would overrun the block; callers pass 16 bytes, so cutting it is only a guard.
  if (saltLength > maxSaltLength) saltLength = maxSaltLength;
  // A longer password is outside the interface; hmac() refuses it with a zero MAC, which made
  // every U and so the key zero. Keep that.
  assert(passwordLength <= maxPasswordLength && "pbkdf2HmacSha256: password longer than a block");
  if (passwordLength > maxPasswordLength) {
    memset(key, 0, 32);
    return;
  }
  // Chosen once: nothing inside the loop asks which kernels run.
  const Sha256Kernels &kernels = sha256Kernels();

  uint8_t saltBlock[maxSaltLength + 4];  // S || INT(1); public, not wiped
  if (saltLength > 0) memcpy(saltBlock, salt, saltLength);
  saltBlock[saltLength] = 0;
  saltBlock[saltLength + 1] = 0;
  saltBlock[saltLength + 2] = 0;
  saltBlock[saltLength + 3] = 1;

  // U_1 has a message of its own length; it is hashed once, the plain way.
  uint8_t u1[32];
  hmac(SHA256, password, passwordLength, saltBlock, saltLength + 4, u1);

  uint32_t u[8];
  uint32_t t[8];
  loadWords(u1, u);
  memcpy(t, u, sizeof t);
  if (iterations > 1) {  // U_2 .. U_c
    Sha256HmacStates states;
    sha256HmacPrepare(kernels, password, passwordLength, states);
    kernels.hmacRounds(states, u, t, iterations - 1);
    wipeBytes(&states, sizeof states);
    // Once, at the end: the kernels' frames hold the schedules of the padded password and the
    // loop's spilled words; every iteration overwrote the same ones.
    wipeStackBelow();
  }
  storeWords(t, key);
  wipeBytes(u1, sizeof u1);
  wipeBytes(u, sizeof u);
  wipeBytes(t, sizeof t);
}
