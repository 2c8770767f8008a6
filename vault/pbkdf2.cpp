// PBKDF2 of RFC 8018, section 5.2, with HMAC-SHA256 and dkLen = 32: only T_1 is needed.
#include "vault/pbkdf2.h"

#include <cstring>

#include "otp/hash.h"
#include "otp/hmac.h"
#include "otp/wipe.h"

namespace {
constexpr size_t maxSaltLength = 60;  // salt and block index fill one 64-byte HMAC block
}

void pbkdf2HmacSha256(const uint8_t *password, size_t passwordLength,
                      const uint8_t *salt, size_t saltLength,
                      uint32_t iterations, uint8_t key[32]) {
  // A longer salt would overrun the block; callers pass 16 bytes, so cutting it is only a guard.
  if (saltLength > maxSaltLength) saltLength = maxSaltLength;
  uint8_t saltBlock[maxSaltLength + 4];  // S || INT(1); public, not wiped
  if (saltLength > 0) memcpy(saltBlock, salt, saltLength);
  saltBlock[saltLength] = 0;
  saltBlock[saltLength + 1] = 0;
  saltBlock[saltLength + 2] = 0;
  saltBlock[saltLength + 3] = 1;

  uint8_t u[32];
  uint8_t t[32];
  hmac(SHA256, password, passwordLength, saltBlock, saltLength + 4, u);
  memcpy(t, u, sizeof t);
  for (uint32_t i = 1; i < iterations; i++) {  // U_2 .. U_c
    hmac(SHA256, password, passwordLength, u, sizeof u, u);  // in place over U_{i-1}
    for (int j = 0; j < 32; j++) t[j] ^= u[j];
  }
  memcpy(key, t, sizeof t);
  wipeBytes(u, sizeof u);
  wipeBytes(t, sizeof t);
}
