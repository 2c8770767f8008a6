// A sealed secret is "$" and the base32 of a 12-byte nonce and the ChaCha20 ciphertext
// (block counter 0) of 1 to 64 secret bytes. No tag: a wrong key opens to wrong bytes.
#include <cstring>

#include "otp/base32.h"
#include "otp/wipe.h"
#include "vault/chacha20.h"
#include "vault/master_key.h"
#include "vault/salt_nonce.h"

namespace {
constexpr int nonceSize = 12;
constexpr int maxSecretLength = 64;
constexpr int maxDecodedSize = 80;  // room for a few bytes too many, so they are told apart
static_assert(1 + base32TextSize(nonceSize + maxSecretLength) == sealedTextSize);
}  // namespace

bool sealSecret(const uint8_t *secret, int length, const char *label, char *text) {
  text[0] = '\0';  // refusal leaves an empty text, which no reader takes for a secret
  if (length < 1 || length > maxSecretLength) return false;
  uint8_t work[nonceSize + maxSecretLength];
  if (!makeSaltOrNonce(label, work, nonceSize)) return false;  // work holds nothing yet
  memcpy(work + nonceSize, secret, size_t(length));
  chacha20Xor(keyState.masterKey, work, 0, work + nonceSize, length);
  text[0] = '$';
  base32Encode(work, nonceSize + length, text + 1);
  wipeBytes(work, sizeof work);
  return true;
}

int openSealedSecretWith(const uint8_t key[32], const char *fieldText, uint8_t secret[64]) {
  if (fieldText == nullptr || fieldText[0] != '$') return -1;
  uint8_t sealed[maxDecodedSize];
  int decoded = base32Decode(fieldText + 1, sealed, maxDecodedSize);
  int length = decoded - nonceSize;
  if (decoded < 0 || length < 1 || length > maxSecretLength) {
    wipeBytes(sealed, sizeof sealed);
    return -1;
  }
  memcpy(secret, sealed + nonceSize, size_t(length));
  chacha20Xor(key, sealed, 0, secret, length);
  wipeBytes(sealed, sizeof sealed);
  return length;
}

int openSealedSecret(const char *fieldText, uint8_t secret[64]) {
  if (keyState.encryptionEnabled == 0) return 0;  // no key loaded: a "$" field cannot be read
  return openSealedSecretWith(keyState.masterKey, fieldText, secret);
}
