// Salts and nonces, and sealing and opening secrets under the master key.
#include "vault/master_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "otp/base32.h"
#include "reference/openssl.h"
#include "vault/salt_nonce.h"

namespace {

// Sealing, opening and nonce making all work on the global keyState, so the fixture resets it to
// its initial values before and after each test. A test therefore starts with nonceCounter at 0
// and encryptionEnabled at 0, and must set a key or the flag itself. Without the reset, the tests
// that expect a counter of exactly 1 or 2 would depend on which tests ran earlier.
class MasterKey : public ::testing::Test {
 protected:
  void SetUp() override { keyState = KeyState{}; }
  void TearDown() override { keyState = KeyState{}; }

  // Neighbouring seeds give keys that differ in every byte: seed 1 starts 1, 4, 7 and seed 2
  // starts 2, 5, 8.
  static void setKey(uint8_t key[32], uint8_t seed) {
    for (int i = 0; i < 32; i++) key[i] = uint8_t(seed + 3 * i);
  }
  // The multiplier is odd and only the low eight bits are kept, so up to 64 bytes no value repeats
  // (0x5A, 0x47, ...). A shifted or swapped byte then shows up in a comparison.
  static void fillSecret(uint8_t *secret, int length) {
    for (int i = 0; i < length; i++) secret[i] = uint8_t(0x5A ^ (i * 29));
  }
  // "$" and the base32 of length arbitrary bytes, as a field of that decoded size.
  static std::string fieldOfSize(int length) {
    // length must not exceed 120, the size of this buffer and the basis for the size of text.
    uint8_t bytes[120];
    for (int i = 0; i < length; i++) bytes[i] = uint8_t(i * 7 + 1);
    char text[base32TextSize(120)];
    base32Encode(bytes, length, text);
    return std::string("$") + text;
  }
};

// Message layout -----------------------------------------------------------------------------

TEST_F(MasterKey, MessageLayoutIsLabelZeroThreeBigEndianValuesThenRandom) {
  uint8_t random[32];
  for (int i = 0; i < 32; i++) random[i] = uint8_t(0xC0 + i);
  uint8_t message[nonceMessageSize];
  // The three values are chosen so that their bytes count from 1 to 12 in big-endian order. A
  // swapped value or a reversed byte order breaks the sequence in head.
  int length = buildNonceMessage("ab", 0x01020304, 0x05060708, 0x090A0B0C, random, 32, message);
  const uint8_t head[15] = {'a', 'b', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Two label bytes, then 13 for the zero byte and three four-byte values, then the random part.
  ASSERT_EQ(2 + 13 + 32, length);
  EXPECT_EQ(0, memcmp(message, head, 15));
  EXPECT_EQ(0, memcmp(message + 15, random, 32));
}

TEST_F(MasterKey, MessageLabelIsCutAtSixtyBytes) {
  const std::string label(70, 'x');
  uint8_t longMessage[nonceMessageSize], cutMessage[nonceMessageSize];
  uint8_t random[32] = {9};
  int longLength = buildNonceMessage(label.c_str(), 5, 6, 7, random, 32, longMessage);
  int cutLength = buildNonceMessage(label.substr(0, 60).c_str(), 5, 6, 7, random, 32, cutMessage);
  ASSERT_EQ(60 + 13 + 32, longLength);
  ASSERT_EQ(cutLength, longLength);
  EXPECT_EQ(0, memcmp(longMessage, cutMessage, size_t(longLength)));
  // The zero byte follows the cut label directly, at index 60, and not where the 70-character
  // label would have ended.
  EXPECT_EQ(0, longMessage[60]);
}

TEST_F(MasterKey, MessageWithEmptyLabel) {
  uint8_t random[32] = {0xEE};
  uint8_t message[nonceMessageSize];
  ASSERT_EQ(13 + 32, buildNonceMessage("", 1, 2, 3, random, 32, message));
  const uint8_t head[13] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
  EXPECT_EQ(0, memcmp(message, head, 13));
  EXPECT_EQ(0xEE, message[13]);
  // Without random bytes the message is the clock and counter part alone.
  EXPECT_EQ(13, buildNonceMessage("", 1, 2, 3, nullptr, 0, message));
}

TEST_F(MasterKey, FirstMessageOfARunUsesCounterOneAndTheClock) {
  uint8_t message[nonceMessageSize];
  // The clock is read on both sides of the call because the second may change in between; the
  // message has to fall within the two readings.
  time_t before = time(nullptr);
  int length = nextNonceMessage("acct", message);
  time_t after = time(nullptr);
  ASSERT_EQ(4 + 13 + 32, length) << "random bytes missing";
  EXPECT_EQ(0, memcmp(message, "acct", 5));  // label and its zero byte
  // With a four-character label the zero byte is at 4, the seconds at 5 to 8, the second value at
  // 9 to 12, the counter at 13 to 16 and the random part from 17.
  uint32_t seconds = uint32_t(message[5]) << 24 | uint32_t(message[6]) << 16 |
                     uint32_t(message[7]) << 8 | message[8];
  EXPECT_GE(seconds, uint32_t(before));
  EXPECT_LE(seconds, uint32_t(after));
  const uint8_t one[4] = {0, 0, 0, 1};
  EXPECT_EQ(0, memcmp(message + 13, one, 4));
  EXPECT_EQ(1u, keyState.nonceCounter);

  uint8_t second[nonceMessageSize];
  ASSERT_EQ(length, nextNonceMessage("acct", second));
  // Index 16 is the counter's lowest byte, now 2.
  EXPECT_EQ(2, second[16]);
  // The comparison starts past the counter, which differs anyway and would hide a repeated random
  // part.
  EXPECT_NE(0, memcmp(message + 17, second + 17, 32)) << "random part repeated";
}

TEST_F(MasterKey, NonceCounterWraps) {
  // The counter is raised before it is used, so the largest value wraps to 0 and that 0 goes into
  // the message. With an empty label the counter sits at offset 1 + 8 = 9.
  keyState.nonceCounter = 0xFFFFFFFF;
  uint8_t message[nonceMessageSize];
  nextNonceMessage("", message);
  const uint8_t zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(message + 9, zero, 4));
  EXPECT_EQ(0u, keyState.nonceCounter);
}

// Salts and nonces ---------------------------------------------------------------------------

TEST_F(MasterKey, NoncesMadeBackToBackDiffer) {
  uint8_t first[12], second[12];
  makeSaltOrNonce("same", first, 12);
  makeSaltOrNonce("same", second, 12);
  EXPECT_NE(0, memcmp(first, second, 12));
  // Each call uses up one counter value, so the two inputs would differ even with equal clock
  // readings.
  EXPECT_EQ(2u, keyState.nonceCounter);
}

TEST_F(MasterKey, SaltOrNonceWritesOnlyTheBytesAskedFor) {
  struct Case {
    int asked;
    int written;
  };
  // Output stops at 32 bytes: asking for 40 fills 32 and leaves the rest of the buffer as it was.
  const Case cases[] = {{0, 0}, {12, 12}, {16, 16}, {32, 32}, {40, 32}};
  for (const Case &c : cases) {
    uint8_t out[48];
    memset(out, 0xA5, sizeof out);
    makeSaltOrNonce(saltLabel, out, c.asked);
    for (int i = c.written; i < 48; i++) ASSERT_EQ(0xA5, out[i]) << "asked " << c.asked;
    if (c.written > 0) {
      // Guards against a call that writes nothing, which the loop above would accept.
      uint8_t marker[32];
      memset(marker, 0xA5, sizeof marker);
      EXPECT_NE(0, memcmp(out, marker, size_t(c.written))) << "asked " << c.asked;
    }
  }
}

// Sealing and opening ------------------------------------------------------------------------

TEST_F(MasterKey, SealedTextLengthAndAlphabet) {
  // encryptionEnabled stays 0 here: sealing needs only the key bytes, while openSealedSecret also
  // needs the flag.
  setKey(keyState.masterKey, 1);
  for (int length = 1; length <= 64; length++) {
    uint8_t secret[64];
    fillSecret(secret, length);
    char text[sealedTextSize];
    sealSecret(secret, length, "name", text);
    // One '$', then the 12 nonce bytes and the secret at five bits a character, rounded up,
    // without padding. For length 1 that is 13 * 8 = 104 bits, 21 characters, 22 in all; for 64 it
    // is 608 bits, 122 characters, 123 in all.
    size_t expected = 1 + (size_t(12 + length) * 8 + 4) / 5;
    ASSERT_EQ(expected, strlen(text)) << "length " << length;
    EXPECT_EQ('$', text[0]);
    EXPECT_EQ(nullptr, strchr(text, '='));
  }
  // The two ends, as the file format states them.
  uint8_t secret[64] = {};
  char text[sealedTextSize];
  sealSecret(secret, 1, "name", text);
  EXPECT_EQ(22u, strlen(text));
  sealSecret(secret, 64, "name", text);
  EXPECT_EQ(123u, strlen(text));
}

TEST_F(MasterKey, SealThenOpenGivesTheSecretBackForEveryLength) {
  setKey(keyState.masterKey, 1);
  keyState.encryptionEnabled = 1;
  for (int length = 1; length <= 64; length++) {
    uint8_t secret[64], opened[64];
    fillSecret(secret, length);
    char text[sealedTextSize];
    sealSecret(secret, length, "name", text);
    ASSERT_EQ(length, openSealedSecret(text, opened)) << "length " << length;
    EXPECT_EQ(0, memcmp(secret, opened, size_t(length))) << "length " << length;
  }
}

TEST_F(MasterKey, SealedBytesAreNonceThenCiphertextAtCounterZero) {
  // Checked with OpenSSL's ChaCha20 rather than our own opening, so a layout or counter
  // mistake made the same way on both sides still shows.
  setKey(keyState.masterKey, 77);
  uint8_t secret[20];
  fillSecret(secret, 20);
  char text[sealedTextSize];
  sealSecret(secret, 20, "layout", text);
  uint8_t sealed[80];
  ASSERT_EQ(32, base32Decode(text + 1, sealed, 80));
  uint8_t plain[20];
  // The first 12 bytes serve as the nonce and the remaining 20 as ciphertext. ChaCha20 applies the
  // same XOR in both directions, so running it over the ciphertext yields the secret.
  ASSERT_TRUE(reference::chacha20(keyState.masterKey, sealed, 0, sealed + 12, plain, 20));
  EXPECT_EQ(0, memcmp(plain, secret, 20));
}

TEST_F(MasterKey, OpeningWithAnotherKeyGivesOtherBytesOfTheSameLength) {
  setKey(keyState.masterKey, 1);
  uint8_t otherKey[32];
  setKey(otherKey, 2);
  for (int length : {16, 64}) {  // long enough that equal bytes by chance cannot happen
    uint8_t secret[64], opened[64];
    fillSecret(secret, length);
    char text[sealedTextSize];
    sealSecret(secret, length, "name", text);
    // The length comes from the decoded size, not from the key, so a positive result does not tell
    // a caller that the key matched.
    ASSERT_EQ(length, openSealedSecretWith(otherKey, text, opened));
    EXPECT_NE(0, memcmp(secret, opened, size_t(length)));
    // Opening the same text with the right key shows that the mismatch came from the key alone.
    ASSERT_EQ(length, openSealedSecretWith(keyState.masterKey, text, opened));
    EXPECT_EQ(0, memcmp(secret, opened, size_t(length)));
  }
}

// Key, label and secret are equal, so the difference has to come from the fresh nonce of each
// call.
TEST_F(MasterKey, SealingTheSameSecretTwiceGivesDifferentTexts) {
  setKey(keyState.masterKey, 1);
  uint8_t secret[10];
  fillSecret(secret, 10);
  char first[sealedTextSize], second[sealedTextSize];
  sealSecret(secret, 10, "name", first);
  sealSecret(secret, 10, "name", second);
  EXPECT_STRNE(first, second);
}

TEST_F(MasterKey, SealingRefusesLengthsOutsideOneToSixtyFour) {
  setKey(keyState.masterKey, 1);
  // One byte more than the limit, so the refused length 65 still describes memory that exists.
  uint8_t secret[65] = {};
  for (int length : {0, -1, 65}) {
    char text[sealedTextSize];
    // The filler makes sure that an empty text was written by sealSecret and was not there before.
    memset(text, 'Q', sizeof text);
    sealSecret(secret, length, "name", text);
    EXPECT_EQ('\0', text[0]) << "length " << length;
  }
}

TEST_F(MasterKey, OpenedLengthFollowsTheDecodedSize) {
  setKey(keyState.masterKey, 1);
  keyState.encryptionEnabled = 1;
  struct Case {
    int decodedSize;
    int result;
  };  // result <= 0 stands for invalid
  // The result is the decoded size less the 12 nonce bytes: 13 gives 1 and 76 gives 64. At 12 no
  // ciphertext is left, and from 77 on the secret would exceed the 64 bytes of opened.
  const Case cases[] = {{0, 0},  {11, 0}, {12, 0}, {13, 1}, {40, 28}, {76, 64},
                        {77, 0}, {78, 0}, {79, 0}, {80, 0}, {81, 0},  {100, 0}};
  for (const Case &c : cases) {
    std::string field = fieldOfSize(c.decodedSize);
    uint8_t opened[64];
    int result = openSealedSecret(field.c_str(), opened);
    if (c.result > 0)
      EXPECT_EQ(c.result, result) << c.decodedSize << " decoded bytes";
    else
      EXPECT_LE(result, 0) << c.decodedSize << " decoded bytes";
  }
}

TEST_F(MasterKey, MalformedFieldsAreInvalid) {
  setKey(keyState.masterKey, 1);
  keyState.encryptionEnabled = 1;
  std::string good = fieldOfSize(20);
  std::string badCharacter = good;
  badCharacter[5] = '1';  // outside A-Z and 2-7
  // In order: a bad character, a missing '$', an empty field, a '$' with nothing after it, and a
  // '$' followed only by characters outside the alphabet.
  const std::string fields[] = {badCharacter, good.substr(1), "", "$", "$!!!"};
  for (const std::string &field : fields) {
    uint8_t opened[64];
    EXPECT_LE(openSealedSecret(field.c_str(), opened), 0) << '"' << field << '"';
  }
  uint8_t opened[64];
  // The unchanged field opens to 20 - 12 = 8 bytes, so the refusals above are due to the damage
  // and not to the key or the flag.
  EXPECT_EQ(8, openSealedSecret(good.c_str(), opened));
}

TEST_F(MasterKey, NoKeyLoadedMakesEveryFieldInvalidExceptWithAnExplicitKey) {
  setKey(keyState.masterKey, 1);
  uint8_t secret[8];
  fillSecret(secret, 8);
  char text[sealedTextSize];
  sealSecret(secret, 8, "name", text);
  uint8_t opened[64];
  // The key bytes stay in place; the flag alone makes openSealedSecret refuse.
  // openSealedSecretWith takes its key from the caller and works regardless of the flag.
  keyState.encryptionEnabled = 0;
  EXPECT_LE(openSealedSecret(text, opened), 0);
  EXPECT_EQ(8, openSealedSecretWith(keyState.masterKey, text, opened));
  EXPECT_EQ(0, memcmp(secret, opened, 8));
}

}  // namespace
