// Deriving keys from passwords with the parameters of the file's header.
#include "vault/password_key.h"

#include "otp/wipe.h"
#include "vault/key_compare.h"
#include "vault/master_key.h"
#include "vault/pbkdf2.h"

void derivePasswordKey(const char *password, size_t length, uint8_t key[32]) {
  // Cut, not refused: an 80-byte password gives the key of its first 63 bytes, within the 64 that
  // pbkdf2HmacSha256 asserts.
  if (length > maxPasswordLength) length = maxPasswordLength;
  pbkdf2HmacSha256(reinterpret_cast<const uint8_t *>(password), length, keyState.kdfSalt,
                   sizeof keyState.kdfSalt, keyState.kdfIterations, key);
}

void deriveMasterKeyFrom(const char *password, size_t length) {
  derivePasswordKey(password, length, keyState.masterKey);
  // Set last, because openSealedSecret uses masterKey once this is nonzero.
  keyState.encryptionEnabled = true;
}

bool passwordGivesKeyInForce(const char *password, size_t length) {
  uint8_t candidate[32];
  // Works from the salt and count now in keyState, so the check must come before either is
  // replaced.
  derivePasswordKey(password, length, candidate);
  const bool same = sameKey(candidate, keyState.masterKey);
  wipeBytes(candidate, sizeof candidate);
  return same;
}
