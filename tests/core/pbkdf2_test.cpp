// PBKDF2-HMAC-SHA256 with a 32-byte output: published vectors, OpenSSL and the plain design (one
// hmac() per iteration) as references, on the path this CPU takes and on the portable path.
#include "vault/pbkdf2.h"

#include <gtest/gtest.h>

#include "otp/hash.h"
#include "otp/hmac.h"
#include "otp/sha256_dispatch.h"
#include "reference/openssl.h"

#include <cstring>
#include <random>
#include <string>

namespace {

std::string hex(const uint8_t *bytes, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; i++) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

struct Vector {
  const char *password;
  const char *salt;
  uint32_t iterations;
  const char *key;  // first 32 bytes of the derived key, hex
};

// RFC 7914, section 11 (64-byte outputs there; PBKDF2's first block is their first 32 bytes),
// then the inputs of RFC 6070 (written for HMAC-SHA1) run with HMAC-SHA256, whose outputs are
// widely reproduced in PBKDF2 test suites.
const Vector vectors[] = {
    {"passwd", "salt", 1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
    {"Password", "NaCl", 80000, "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"},
    {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
    {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
    {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
};

// Each test runs as dispatched (the SHA extensions where present) and with the portable kernels
// forced, so both are checked on every run whatever the CPU.
class Pbkdf2HmacSha256 : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { forcePortableSha256(GetParam()); }
  void TearDown() override { forcePortableSha256(false); }
};

TEST_P(Pbkdf2HmacSha256, PublishedVectors) {
  for (const Vector &vector : vectors) {
    uint8_t key[32];
    pbkdf2HmacSha256(reinterpret_cast<const uint8_t *>(vector.password), strlen(vector.password),
                     reinterpret_cast<const uint8_t *>(vector.salt), strlen(vector.salt),
                     vector.iterations, key);
    EXPECT_EQ(vector.key, hex(key, 32))
        << vector.password << " / " << vector.salt << " / " << vector.iterations;
  }
}

TEST_P(Pbkdf2HmacSha256, MatchesOpenSslForRandomInputs) {
  std::mt19937 random(8018);
  for (int round = 0; round < 400; round++) {
    uint8_t password[64], salt[60], ours[32], theirs[32];
    size_t passwordLength = size_t(round % 65);
    size_t saltLength = size_t(random() % 61);
    uint32_t iterations = 1 + uint32_t(random() % 50);
    for (uint8_t &byte : password) byte = uint8_t(random());
    for (uint8_t &byte : salt) byte = uint8_t(random());
    pbkdf2HmacSha256(password, passwordLength, salt, saltLength, iterations, ours);
    ASSERT_TRUE(
        reference::pbkdf2Sha256(password, passwordLength, salt, saltLength, iterations, theirs));
    ASSERT_EQ(hex(theirs, 32), hex(ours, 32))
        << "password " << passwordLength << " bytes, salt " << saltLength << " bytes, "
        << iterations << " iterations";
  }
}

// The design this derivation replaced: hmac() hashes both key blocks afresh every iteration.
void plainPbkdf2(const uint8_t *password, size_t passwordLength, const uint8_t *salt,
                 size_t saltLength, uint32_t iterations, uint8_t key[32]) {
  uint8_t block[64];
  memcpy(block, salt, saltLength);
  memcpy(block + saltLength, "\0\0\0\1", 4);
  uint8_t u[32];
  hmac(SHA256, password, passwordLength, block, saltLength + 4, u);
  memcpy(key, u, sizeof u);
  for (uint32_t i = 1; i < iterations; i++) {
    hmac(SHA256, password, passwordLength, u, sizeof u, u);
    for (int j = 0; j < 32; j++) key[j] ^= u[j];
  }
}

TEST_P(Pbkdf2HmacSha256, GivesTheKeysOfThePlainDesign) {
  std::mt19937 random(2104);
  const uint32_t counts[] = {1, 2, 3, 1000};
  const size_t passwordLengths[] = {0, 1, 16, 63, 64};
  for (uint32_t iterations : counts) {
    for (size_t passwordLength : passwordLengths) {
      uint8_t password[64], salt[16], ours[32], plain[32];
      for (uint8_t &byte : password) byte = uint8_t(random());
      for (uint8_t &byte : salt) byte = uint8_t(random());
      pbkdf2HmacSha256(password, passwordLength, salt, sizeof salt, iterations, ours);
      plainPbkdf2(password, passwordLength, salt, sizeof salt, iterations, plain);
      ASSERT_EQ(hex(plain, 32), hex(ours, 32))
          << "password " << passwordLength << " bytes, " << iterations << " iterations";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, Pbkdf2HmacSha256, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "portable" : "dispatched");
                         });

}  // namespace
