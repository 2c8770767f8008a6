// ChaCha20: the RFC 8439 examples, the block-boundary and counter-wrap rules, and OpenSSL
// as a reference for random inputs.
#include "vault/chacha20.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "reference/openssl.h"

namespace {

// The bytes 00 to 1f, the key of both RFC examples. As no two are equal, bytes loaded in the wrong
// order change the result.
void sequentialKey(uint8_t key[32]) {
  for (int i = 0; i < 32; i++) key[i] = uint8_t(i);
}

// RFC 8439, section 2.3.2: state after setup and the serialized block.
const uint32_t rfcBlockState[16] = {
    0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, 0x03020100, 0x07060504, 0x0b0a0908, 0x0f0e0d0c,
    0x13121110, 0x17161514, 0x1b1a1918, 0x1f1e1d1c, 0x00000001, 0x09000000, 0x4a000000, 0x00000000};
// The same nonce as the last three words of the state above, here as bytes: 00 00 00 09 is the
// word 0x09000000 when read little-endian.
const uint8_t rfcBlockNonce[12] = {0, 0, 0, 0x09, 0, 0, 0, 0x4a, 0, 0, 0, 0};
const uint8_t rfcBlock[64] = {
    0x10, 0xf1, 0xe7, 0xe4, 0xd1, 0x3b, 0x59, 0x15, 0x50, 0x0f, 0xdd, 0x1f, 0xa3, 0x20, 0x71, 0xc4,
    0xc7, 0xd1, 0xf4, 0xc7, 0x33, 0xc0, 0x68, 0x03, 0x04, 0x22, 0xaa, 0x9a, 0xc3, 0xd4, 0x6c, 0x4e,
    0xd2, 0x82, 0x64, 0x46, 0x07, 0x9f, 0xaa, 0x09, 0x14, 0xc2, 0xd7, 0x05, 0xd9, 0x8b, 0x02, 0xa2,
    0xb5, 0x12, 0x9c, 0xd1, 0xde, 0x16, 0x4e, 0xb9, 0xcb, 0xd0, 0x83, 0xe8, 0xa2, 0x50, 0x3c, 0x4e};

// RFC 8439, section 2.4.2: key 00..1f, counter 1.
const uint8_t rfcCipherNonce[12] = {0, 0, 0, 0, 0, 0, 0, 0x4a, 0, 0, 0, 0};
// The array has a terminating NUL that is not part of the message, hence the "- 1" in the
// assertion below and the copy by the size of the ciphertext.
const char rfcPlaintext[] =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
    "future, sunscreen would be it.";
const uint8_t rfcCiphertext[114] = {
    0x6e, 0x2e, 0x35, 0x9a, 0x25, 0x68, 0xf9, 0x80, 0x41, 0xba, 0x07, 0x28, 0xdd, 0x0d, 0x69,
    0x81, 0xe9, 0x7e, 0x7a, 0xec, 0x1d, 0x43, 0x60, 0xc2, 0x0a, 0x27, 0xaf, 0xcc, 0xfd, 0x9f,
    0xae, 0x0b, 0xf9, 0x1b, 0x65, 0xc5, 0x52, 0x47, 0x33, 0xab, 0x8f, 0x59, 0x3d, 0xab, 0xcd,
    0x62, 0xb3, 0x57, 0x16, 0x39, 0xd6, 0x24, 0xe6, 0x51, 0x52, 0xab, 0x8f, 0x53, 0x0c, 0x35,
    0x9f, 0x08, 0x61, 0xd8, 0x07, 0xca, 0x0d, 0xbf, 0x50, 0x0d, 0x6a, 0x61, 0x56, 0xa3, 0x8e,
    0x08, 0x8a, 0x22, 0xb6, 0x5e, 0x52, 0xbc, 0x51, 0x4d, 0x16, 0xcc, 0xf8, 0x06, 0x81, 0x8c,
    0xe9, 0x1a, 0xb7, 0x79, 0x37, 0x36, 0x5a, 0xf9, 0x0b, 0xbf, 0x74, 0xa3, 0x5b, 0xe6, 0xb4,
    0x0b, 0x8e, 0xed, 0xf2, 0x78, 0x5e, 0x42, 0x87, 0x4d};
static_assert(sizeof rfcPlaintext - 1 == sizeof rfcCiphertext);

TEST(ChaCha20Rfc8439, BlockFunction) {
  uint32_t state[16];
  // Works on a copy, so that the constant is still there to compare with once the block has been
  // made.
  memcpy(state, rfcBlockState, sizeof state);
  uint8_t block[64];
  chacha20Block(state, block);
  EXPECT_EQ(0, memcmp(block, rfcBlock, 64));
  // Callers may keep one state and just advance its counter word, which works as long as the block
  // function leaves its input alone.
  EXPECT_EQ(0, memcmp(state, rfcBlockState, sizeof state)) << "the input state must not change";
}

TEST(ChaCha20Rfc8439, KeyAndNonceLoadLittleEndian) {
  // XOR over zeros shows the keystream, so this checks the state the call builds from bytes.
  uint8_t key[32];
  sequentialKey(key);
  uint8_t data[64] = {};
  // The counter is 1 because the example's state has 1 in word 12.
  chacha20Xor(key, rfcBlockNonce, 1, data, 64);
  EXPECT_EQ(0, memcmp(data, rfcBlock, 64));
}

TEST(ChaCha20Rfc8439, EncryptionExample) {
  uint8_t key[32];
  sequentialKey(key);
  uint8_t data[114];
  memcpy(data, rfcPlaintext, sizeof data);
  // 114 bytes are one full block and 50 bytes of the next, so the example also covers the step
  // from counter 1 to 2 and a partial block at the end.
  chacha20Xor(key, rfcCipherNonce, 1, data, sizeof data);
  EXPECT_EQ(0, memcmp(data, rfcCiphertext, sizeof data));
}

// Holds the key and nonce shared by the properties below; the tests vary just the counter, the
// length and the data.
class ChaCha20Property : public ::testing::Test {
 protected:
  uint8_t key[32];
  uint8_t nonce[12];
  void SetUp() override {
    // The sums pass 255 and are cut to a byte, but the steps of 7 and 0x31 still give distinct
    // values, so a swapped or repeated byte would show.
    for (int i = 0; i < 32; i++) key[i] = uint8_t(0xA0 + 7 * i);
    for (int i = 0; i < 12; i++) nonce[i] = uint8_t(0x31 * (i + 1));
  }
  // The keystream is what XOR leaves in a zeroed buffer.
  void keystream(uint32_t counter, uint8_t *out, int32_t length) {
    // XOR with zero leaves the other operand, so whatever the buffer held before must be cleared
    // first.
    memset(out, 0, size_t(length));
    chacha20Xor(key, nonce, counter, out, length);
  }
};

TEST_F(ChaCha20Property, NonPositiveLengthLeavesDataUntouched) {
  // The length is signed. A negative one must count as nothing to do; converted to an unsigned
  // size it would become a huge run.
  for (int32_t length : {0, -1, -64}) {
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t before[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    chacha20Xor(key, nonce, 0, data, length);
    EXPECT_EQ(0, memcmp(data, before, 8)) << "length " << length;
  }
}

TEST_F(ChaCha20Property, SixtyFifthByteComesFromTheNextCounter) {
  const uint32_t counter = 7;
  uint8_t one[64], two[65], next[64];
  keystream(counter, one, 64);
  keystream(counter, two, 65);
  // The first 64 bytes belong to counter 7 whatever the length, and byte 65 is the first of the
  // block for counter 8.
  keystream(counter + 1, next, 64);
  EXPECT_EQ(0, memcmp(one, two, 64));
  EXPECT_EQ(next[0], two[64]);
}

TEST_F(ChaCha20Property, CounterWrapsToZeroWithTheSameNonce) {
  uint8_t wrapped[128], atZero[64];
  // Two blocks starting at the largest counter: the first uses 0xFFFFFFFF, the second must use 0.
  keystream(0xFFFFFFFF, wrapped, 128);
  keystream(0, atZero, 64);
  EXPECT_EQ(0, memcmp(wrapped + 64, atZero, 64));

  // The same block from a hand-built state: counter word 0, nonce words unchanged.
  uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  // Words 4 to 11 are the key, least significant byte first: A0 A7 AE B5 becomes 0xB5AEA7A0.
  for (int i = 0; i < 8; i++)
    state[4 + i] = uint32_t(key[4 * i]) | uint32_t(key[4 * i + 1]) << 8 |
                   uint32_t(key[4 * i + 2]) << 16 | uint32_t(key[4 * i + 3]) << 24;
  // Word 12 is the counter after the wrap.
  state[12] = 0;
  // Words 13 to 15 are the nonce. Had the wrap carried into it, word 13 would be one higher and
  // the block below would differ.
  for (int i = 0; i < 3; i++)
    state[13 + i] = uint32_t(nonce[4 * i]) | uint32_t(nonce[4 * i + 1]) << 8 |
                    uint32_t(nonce[4 * i + 2]) << 16 | uint32_t(nonce[4 * i + 3]) << 24;
  uint8_t block[64];
  chacha20Block(state, block);
  EXPECT_EQ(0, memcmp(wrapped + 64, block, 64));
}

TEST_F(ChaCha20Property, XorTwiceGivesTheInputBack) {
  // 150 bytes are two full blocks and 22 bytes, so the way back is also checked across block
  // borders.
  uint8_t data[150], original[150];
  for (int i = 0; i < 150; i++) original[i] = data[i] = uint8_t(i * 13 + 5);
  chacha20Xor(key, nonce, 3, data, 150);
  // Without this a cipher that does nothing would pass, since the data would equal the original at
  // the end as well.
  EXPECT_NE(0, memcmp(data, original, 150));
  chacha20Xor(key, nonce, 3, data, 150);
  EXPECT_EQ(0, memcmp(data, original, 150));
}

TEST_F(ChaCha20Property, InPlaceEqualsKeystreamXoredSeparately) {
  uint8_t data[100], stream[100], expected[100];
  for (int i = 0; i < 100; i++) data[i] = uint8_t(255 - i);
  // The keystream and the expected bytes have to be made before the call below, which overwrites
  // the data in place.
  keystream(42, stream, 100);
  for (int i = 0; i < 100; i++) expected[i] = uint8_t(data[i] ^ stream[i]);
  chacha20Xor(key, nonce, 42, data, 100);
  EXPECT_EQ(0, memcmp(data, expected, 100));
}

// OpenSSL carries a counter overflow into the nonce; the RFC does not, so a wrapping run is
// split at the wrap.
bool referenceXor(const uint8_t key[32], const uint8_t nonce[12], uint32_t counter, uint8_t *data,
                  int length) {
  // The blocks left up to the wrap, in bytes: counter 0xFFFFFFFF leaves one block, 64 bytes. The
  // 64-bit type is needed because counter 0 gives 2^38.
  const uint64_t bytesBeforeWrap = ((uint64_t(1) << 32) - counter) * 64;
  const size_t first =
      uint64_t(length) < bytesBeforeWrap ? size_t(length) : size_t(bytesBeforeWrap);
  // The second part starts again at counter 0 with the same nonce. When the run does not reach the
  // wrap, first equals the length and this part is empty.
  return reference::chacha20(key, nonce, counter, data, data, first) &&
         reference::chacha20(key, nonce, 0, data + first, data + first, size_t(length) - first);
}

TEST(ChaCha20Differential, MatchesOpenSslForRandomInputs) {
  // A fixed seed, so a failing round comes back with the same key, nonce and data on the next run.
  std::mt19937 random(8439);
  for (int round = 0; round < 600; round++) {
    uint8_t key[32], nonce[12], ours[300], theirs[300];
    for (uint8_t &byte : key) byte = uint8_t(random());
    for (uint8_t &byte : nonce) byte = uint8_t(random());
    // Every third counter sits just below the wrap so runs of up to 5 blocks cross it.
    uint32_t counter = round % 3 == 0 ? 0xFFFFFFFF - uint32_t(round % 5) : uint32_t(random());
    // Goes through 0 to 300, which is the size of the buffers, so empty input, exact blocks and
    // partial ones all occur. 300 bytes touch five blocks.
    int length = round % 301;
    for (int i = 0; i < length; i++) ours[i] = theirs[i] = uint8_t(random());
    chacha20Xor(key, nonce, counter, ours, length);
    // Stops the test if OpenSSL itself fails, as comparing with an unfinished reference would
    // blame the wrong side.
    ASSERT_TRUE(referenceXor(key, nonce, counter, theirs, length));
    // Compares up to the length, because the rest of both buffers was never set.
    ASSERT_EQ(0, memcmp(ours, theirs, size_t(length)))
        << "counter " << counter << " length " << length;
  }
}

}  // namespace
