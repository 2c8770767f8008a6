#pragma once
// OpenSSL's libcrypto as the independent implementation that the tests check the program's own
// hashes, HMAC, PBKDF2 and ChaCha20 against (test-only: the program links no crypto library).
// Each wrapper answers an empty result or false when OpenSSL refuses, so that a caller can
// assert on it; none of them may be used to build what it is meant to check.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "otp/hash.h"

namespace reference {

using Bytes = std::vector<uint8_t>;

inline const EVP_MD *digestOf(int algorithm) {
  switch (algorithm) {
    case SHA1: return EVP_sha1();
    case SHA256: return EVP_sha256();
    default: return EVP_sha512();
  }
}

inline Bytes hash(int algorithm, const uint8_t *message, size_t length) {
  Bytes digest(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  static const uint8_t empty = 0;
  if (EVP_Digest(length ? message : &empty, length, digest.data(), &size, digestOf(algorithm),
                 nullptr) != 1)
    return {};
  digest.resize(size);
  return digest;
}

inline Bytes hash(int algorithm, const Bytes &message) {
  return hash(algorithm, message.data(), message.size());
}

inline Bytes hmac(int algorithm, const Bytes &key, const Bytes &message) {
  Bytes mac(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  static const uint8_t empty = 0;
  if (HMAC(digestOf(algorithm), key.empty() ? &empty : key.data(), static_cast<int>(key.size()),
           message.empty() ? &empty : message.data(), message.size(), mac.data(), &size) == nullptr)
    return {};
  mac.resize(size);
  return mac;
}

// PBKDF2-HMAC-SHA256 with a 32-byte output.
inline bool pbkdf2Sha256(const void *password, size_t passwordLength, const uint8_t *salt,
                         size_t saltLength, uint32_t iterations, uint8_t key[32]) {
  return PKCS5_PBKDF2_HMAC(static_cast<const char *>(password), int(passwordLength), salt,
                           int(saltLength), int(iterations), EVP_sha256(), 32, key) == 1;
}

inline bool pbkdf2Sha256(const std::string &password, const uint8_t *salt, size_t saltLength,
                         uint32_t iterations, uint8_t key[32]) {
  return pbkdf2Sha256(password.data(), password.size(), salt, saltLength, iterations, key);
}

// ChaCha20 from the block counter given; in and out may be the same buffer. OpenSSL's IV is the
// 32-bit counter little-endian, then the 12-byte nonce; unlike RFC 8439 it carries a counter
// overflow into the nonce, so a caller that crosses the wrap splits its run there.
inline bool chacha20(const uint8_t key[32], const uint8_t nonce[12], uint32_t counter,
                     const uint8_t *in, uint8_t *out, size_t length) {
  if (length == 0) return true;
  uint8_t iv[16] = {uint8_t(counter), uint8_t(counter >> 8), uint8_t(counter >> 16),
                    uint8_t(counter >> 24)};
  memcpy(iv + 4, nonce, 12);
  EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
  if (context == nullptr) return false;
  int written = 0;
  const bool done = EVP_EncryptInit_ex(context, EVP_chacha20(), nullptr, key, iv) == 1 &&
                    EVP_EncryptUpdate(context, out, &written, in, int(length)) == 1 &&
                    written == int(length);
  EVP_CIPHER_CTX_free(context);
  return done;
}

// The same at block counter 0, as the program seals a secret.
inline Bytes chacha20(const uint8_t key[32], const uint8_t nonce[12], const Bytes &data) {
  Bytes out(data.size());
  if (!chacha20(key, nonce, 0, data.data(), out.data(), data.size())) return {};
  return out;
}

}  // namespace reference
