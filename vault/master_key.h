#pragma once
// The master key state (key_state.cpp) and the sealing of secrets under it (seal.cpp).
#include <cstdint>

#include "otp/base32.h"

struct KeyState {
  uint8_t masterKey[32];
  uint8_t kdfSalt[16];
  uint32_t kdfIterations;
  bool encryptionEnabled;  // once a master key has been derived
  uint32_t nonceCounter;   // raised before each salt or nonce; never saved
};
extern KeyState keyState;

constexpr uint32_t newPasswordIterations = 100000;
constexpr uint32_t maxKdfIterations = 10000000;
constexpr int sealedTextSize = 124;  // "$", 122 base32 characters of a 64-byte secret, NUL
// The characters of the sealed field of a secret of length bytes: "$" and the base32 of the
// 12-byte nonce and the ciphertext.
constexpr int sealedTextLength(int length) { return base32TextSize(12 + length); }
static_assert(sealedTextLength(64) + 1 == sealedTextSize);
extern const char saltLabel[];

// Writes "$" and the base32 of nonce and ciphertext of a 1- to 64-byte secret under masterKey.
// false, with an empty text, for any other length or when no nonce could be made.
bool sealSecret(const uint8_t *secret, int length, const char *label, char *text);

// For a field that begins with "$": writes the opened bytes to secret and returns their
// number (1 to 64), or 0 or less when the field is invalid or no master key is loaded.
int openSealedSecret(const char *fieldText, uint8_t secret[64]);

// The same with an explicit key, whatever encryptionEnabled says (a password change opens
// lines outside the table with the key it replaces).
int openSealedSecretWith(const uint8_t key[32], const char *fieldText, uint8_t secret[64]);
