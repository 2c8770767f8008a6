// Salts, nonces and sealing against the system's random source: the random bytes are part of
// every salt, and without them nothing is made, sealed or written.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "core/store_test_support.h"
#include "otp/hash.h"
#include "reference/openssl.h"
#include "store/rewrite.h"
#include "vault/master_key.h"
#include "vault/salt_nonce.h"
#include "vault/system_random.h"

using enum RewriteResult;

using namespace storetest;

namespace {

// Sources in place of the system's: known bytes, different at each call, after which the
// source fails once failAfter calls have been answered.
int answered = 0;
int failAfter = 0;
uint8_t lastBytes[nonceRandomSize];

bool knownBytes(uint8_t *out, size_t length) {
  if (answered >= failAfter) return 0;
  answered++;
  for (size_t i = 0; i < length; i++) out[i] = uint8_t(answered * 37 + i * 11);
  memcpy(lastBytes, out, length < sizeof lastBytes ? length : sizeof lastBytes);
  return 1;
}

void useSource(int calls) {
  answered = 0;
  failAfter = calls;
  randomSource = knownBytes;
}

class RandomSourceTest : public StoreTest {
 protected:
  void TearDown() override {
    randomSource = readSystemRandom;
    StoreTest::TearDown();
  }
};

bool allBytesAre(const uint8_t *bytes, size_t n, uint8_t value) {
  for (size_t i = 0; i < n; i++)
    if (bytes[i] != value) return false;
  return true;
}

// The salt is SHA-256 (OpenSSL) of the label, the clock, the counter and the bytes the source
// gave: a salt made of the clock and counter alone would repeat in runs started together.
// The clock is read inside, so each value it may have read is tried.
TEST_F(RandomSourceTest, SaltIsTheHashOfLabelClockCounterAndTheRandomBytes) {
  useSource(1);
  keyState.nonceCounter = 41;
  const uint32_t secondsBefore = uint32_t(time(nullptr));
  const uint32_t millisecondsBefore = millisecondsSinceStart();
  uint8_t salt[32];
  ASSERT_TRUE(makeSaltOrNonce("acct", salt, 32));
  const uint32_t millisecondsAfter = millisecondsSinceStart();
  const uint32_t secondsAfter = uint32_t(time(nullptr));
  EXPECT_EQ(42u, keyState.nonceCounter);

  bool matched = false;
  for (uint32_t seconds = secondsBefore; seconds <= secondsAfter; seconds++) {
    for (uint32_t milliseconds = millisecondsBefore; milliseconds <= millisecondsAfter;
         milliseconds++) {
      uint8_t message[nonceMessageSize];
      int length =
          buildNonceMessage("acct", seconds, milliseconds, 42, lastBytes, nonceRandomSize, message);
      const reference::Bytes digest = reference::hash(SHA256, message, size_t(length));
      ASSERT_EQ(32u, digest.size());
      matched = matched || memcmp(digest.data(), salt, 32) == 0;
    }
  }
  EXPECT_TRUE(matched)
      << "no message of that label, clock, counter and random bytes hashes to the salt";
}

// Without random bytes: no salt, no nonce message, no sealed text, the counter as it was.
TEST_F(RandomSourceTest, WithoutRandomBytesNothingIsMadeOrSealed) {
  useSource(0);
  useKey(0x33);
  keyState.nonceCounter = 7;
  uint8_t salt[16];
  memset(salt, 0xA5, sizeof salt);
  EXPECT_FALSE(makeSaltOrNonce(saltLabel, salt, int(sizeof salt)));
  EXPECT_TRUE(allBytesAre(salt, sizeof salt, 0xA5)) << "the salt was written";

  uint8_t message[nonceMessageSize];
  memset(message, 0xA5, sizeof message);
  EXPECT_EQ(0, nextNonceMessage("acct", message));
  EXPECT_TRUE(allBytesAre(message, sizeof message, 0xA5)) << "the message was written";

  const uint8_t secret[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  char text[sealedTextSize];
  memset(text, 'Q', sizeof text);
  EXPECT_FALSE(sealSecret(secret, int(sizeof secret), "name", text));
  EXPECT_EQ('\0', text[0]);
  EXPECT_EQ(7u, keyState.nonceCounter);

  // Once the source answers again, all three work.
  useSource(3);
  EXPECT_TRUE(makeSaltOrNonce(saltLabel, salt, int(sizeof salt)));
  EXPECT_FALSE(allBytesAre(salt, sizeof salt, 0xA5));
  EXPECT_GT(nextNonceMessage("acct", message), 0);
  EXPECT_TRUE(sealSecret(secret, int(sizeof secret), "name", text));
  EXPECT_EQ('$', text[0]);
}

// A password change's rewrite whose sealing finds no random bytes, at whichever line: the
// result says so, and the entry file is as it was, with no temporary file left.
TEST_F(RandomSourceTest, SealingRewriteWritesNothingWithoutRandomBytes) {
  const uint8_t oldFill = 0x55;
  useKey(oldFill);
  uint8_t oldKey[32];
  memcpy(oldKey, keyState.masterKey, sizeof oldKey);
  char sealed[sealedTextSize];
  const uint8_t secret[5] = {'H', 'e', 'l', 'l', 'o'};
  ASSERT_TRUE(sealSecret(secret, int(sizeof secret), "bad", sealed));
  std::string hundred;
  for (int i = 0; i < 100; i++) hundred += "e" + std::to_string(i) + ":JBSWY3DP\n";

  const struct {
    const char *what;
    std::string file;
    int answered;  // salts and nonces made before the source fails
  } cases[] = {
      {"the first entry of the table", "# c\na:JBSWY3DP\n", 0},
      {"the second entry of the table", "a:JBSWY3DP\nb:KRUGS4ZA;SHA256\n", 1},
      {"a sealed line outside the table", "# c\nbad:" + std::string(sealed) + ";MD5\n", 0},
      {"a plain line after a full table", hundred + "after:KRUGS4ZA\n", 100},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    useKey(oldFill);
    load(c.file);
    useKey(0x66);  // the new key, as a password change puts it in place before the rewrite
    useSource(c.answered);
    EXPECT_EQ(noRandomSource, rewriteAllSealed(oldKey));
    EXPECT_EQ(c.answered, answered);
    EXPECT_EQ(c.file, read("totp.txt"));
    EXPECT_FALSE(exists("totp.$$$"));
  }
}

}  // namespace
