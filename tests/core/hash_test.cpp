// SHA-1, SHA-256 and SHA-512 against the FIPS 180-4 examples and against OpenSSL.
#include <cstring>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/otp_test_support.h"
#include "otp/hash.h"

using namespace otptest;

namespace {

// The longest message hashMessage accepts, 247 bytes or 239 for SHA-512. With the padding byte
// 0x80 and the length field both come to 256 bytes: 247 + 1 + 8 and 239 + 1 + 16.
size_t limitOf(int algorithm) {
  return algorithm == SHA512 ? maxHashMessageSha512 : maxHashMessage;
}

// hashMessage is given no size for its output, so the digest must have its full size before the
// call.
Bytes hashOf(int algorithm, const Bytes &message) {
  Bytes digest(size_t(digestSize(algorithm)));
  hashMessage(algorithm, message.data(), message.size(), digest.data());
  return digest;
}

// The message is a C string and ends at its first zero byte, so messages with zeros inside have a
// test of their own. The digest is in lower-case hex, to be compared with what toHex gives.
struct KnownDigest {
  int algorithm;
  const char *message;
  const char *digest;
};

// FIPS 180-4 examples (NIST "Examples with intermediate values"): the empty message, "abc", and
// the two-block messages: 56 bytes for SHA-1 and SHA-256 (the first length that needs a second
// block), 112 bytes for SHA-512 (likewise).
const char message56[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// SHA-512 has blocks of 128 bytes and a length field of 16. A message of 111 bytes still fits in
// one block, 111 + 1 + 16 = 128, and one of 112 does not.
const char message112[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopq"
    "rs"
    "mnopqrstnopqrstu";

// The digests are written out and not computed, so they can judge the reference as well as the
// code under test.
const KnownDigest knownDigests[] = {
    {SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {SHA512, "",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
    {SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {SHA512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {SHA1, message56, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {SHA256, message56, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {SHA512, message112,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
};

}  // namespace

// Unknown algorithms get fixed answers, and not all from the same algorithm: the name and the
// block size are those of SHA-1, but the digest size is 64, the largest. hashMessage relies on
// that size when it writes a zero digest for an unknown algorithm, so a buffer sized by digestSize
// is big enough.
TEST(HashTest, NamesAndSizes) {
  EXPECT_STREQ(algorithmName(SHA1), "SHA1");
  EXPECT_STREQ(algorithmName(SHA256), "SHA256");
  EXPECT_STREQ(algorithmName(SHA512), "SHA512");
  EXPECT_STREQ(algorithmName(7), "SHA1");
  EXPECT_STREQ(algorithmName(-1), "SHA1");
  EXPECT_EQ(digestSize(SHA1), 20);
  EXPECT_EQ(digestSize(SHA256), 32);
  EXPECT_EQ(digestSize(SHA512), 64);
  EXPECT_EQ(digestSize(7), 64);
  EXPECT_EQ(digestSize(-1), 64);
  EXPECT_EQ(blockSize(SHA1), 64);
  EXPECT_EQ(blockSize(SHA256), 64);
  EXPECT_EQ(blockSize(SHA512), 128);
  EXPECT_EQ(blockSize(7), 64);
  EXPECT_EQ(blockSize(-1), 64);
}

// Each 64-bit value is stored as two 32-bit words, high word first: value i is at 2 * i and 2 * i
// + 1. The 80 constants of SHA-512 thus end at 158 and 159.
TEST(HashTest, SharedConstantTables) {
  // First and last SHA-512 constants and initial values (FIPS 180-4 4.2.3, 5.3.5); the high
  // words are the SHA-256 values of 4.2.2 and 5.3.3.
  EXPECT_EQ(sha512Constants[0], 0x428a2f98u);
  EXPECT_EQ(sha512Constants[1], 0xd728ae22u);
  // SHA-256 has 64 constants, the last at 2 * 63 = 126. Its code can read the same table in steps
  // of two, so neither the order nor the layout may change for SHA-512 alone.
  EXPECT_EQ(sha512Constants[2 * 63], 0xc67178f2u);  // last SHA-256 constant
  EXPECT_EQ(sha512Constants[2 * 63 + 1], 0xe372532bu);
  EXPECT_EQ(sha512Constants[158], 0x6c44198cu);
  EXPECT_EQ(sha512Constants[159], 0x4a475817u);
  EXPECT_EQ(sha512InitialValues[0], 0x6a09e667u);
  EXPECT_EQ(sha512InitialValues[1], 0xf3bcc908u);
  EXPECT_EQ(sha512InitialValues[14], 0x5be0cd19u);
  EXPECT_EQ(sha512InitialValues[15], 0x137e2179u);
}

TEST(HashTest, FipsExamples) {
  for (const KnownDigest &known : knownDigests) {
    SCOPED_TRACE(std::string(algorithmName(known.algorithm)) + " of \"" + known.message + "\"");
    const Bytes message = fromText(known.message);
    EXPECT_EQ(toHex(hashOf(known.algorithm, message)), known.digest);
    // The reference has to give the published digests too, since the tests that follow compare
    // with it alone.
    EXPECT_EQ(toHex(reference::hash(known.algorithm, message)), known.digest);
  }
}

// A null pointer is allowed with length 0, which is also what an empty vector may hand over. The
// digest is still that of the empty message and not zeros.
TEST(HashTest, EmptyMessageWithNullPointer) {
  for (int algorithm : allAlgorithms) {
    Bytes digest(size_t(digestSize(algorithm)));
    hashMessage(algorithm, nullptr, 0, digest.data());
    EXPECT_EQ(digest, reference::hash(algorithm, nullptr, 0)) << algorithmName(algorithm);
  }
}

TEST(HashTest, BlockBoundaries) {
  // The lengths at which the prepared message grows by one block, and the longest accepted.
  const size_t shortBlockLengths[] = {55,  56,  63,  64,  119, 120, 127,
                                      128, 183, 184, 191, 192, 246, 247};
  // With SHA-512, 111 is the last length for one block and 112 the first for two, and 239 + 1 + 16
  // = 256 fills two blocks to the last byte. With 64-byte blocks the same steps lie at 55 and 56,
  // 119 and 120, 183 and 184.
  const size_t longBlockLengths[] = {111, 112, 127, 128, 191, 192, 238, 239};
  ByteSource source(0x0b0d4a47);
  for (int algorithm : allAlgorithms) {
    const bool isSha512 = algorithm == SHA512;
    const size_t *lengths = isSha512 ? longBlockLengths : shortBlockLengths;
    const size_t count = isSha512 ? std::size(longBlockLengths) : std::size(shortBlockLengths);
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(std::string(algorithmName(algorithm)) + ", length " +
                   std::to_string(lengths[i]));
      const Bytes letters(lengths[i], 'a');
      EXPECT_EQ(toHex(hashOf(algorithm, letters)), toHex(reference::hash(algorithm, letters)));
      const Bytes random = source.bytes(lengths[i]);
      EXPECT_EQ(toHex(hashOf(algorithm, random)), toHex(reference::hash(algorithm, random)));
    }
  }
}

TEST(HashTest, MessagesWithZeroBytes) {
  for (int algorithm : allAlgorithms) {
    SCOPED_TRACE(algorithmName(algorithm));
    // Zeros look just like the padding that follows them, so only the place of the 0x80 and the
    // length field tell these messages apart. The lengths cover the block edge of both block
    // sizes, and every algorithm gets them all.
    for (size_t length : {size_t(1), size_t(2), size_t(55), size_t(56), size_t(111), size_t(112),
                          limitOf(algorithm)}) {
      const Bytes zeros(length, 0);
      EXPECT_EQ(toHex(hashOf(algorithm, zeros)), toHex(reference::hash(algorithm, zeros)))
          << length;
    }
    // The bytes after an inner zero byte count: "a\0b" differs from "a" and from "a\0".
    const Bytes withZero = {'a', 0, 'b'};
    EXPECT_EQ(toHex(hashOf(algorithm, withZero)), toHex(reference::hash(algorithm, withZero)));
    EXPECT_NE(hashOf(algorithm, withZero), hashOf(algorithm, Bytes{'a'}));
    EXPECT_NE(hashOf(algorithm, withZero), hashOf(algorithm, Bytes{'a', 0}));
  }
}

TEST(HashTest, RandomMessagesOfEveryLengthAgainstOpenSsl) {
  ByteSource source(20240601);
  for (int algorithm : allAlgorithms) {
    // The limit itself is included. For SHA-512 that makes 240 lengths with 4 messages each, 960
    // in all.
    for (size_t length = 0; length <= limitOf(algorithm); ++length) {
      for (int round = 0; round < 4; ++round) {
        const Bytes message = source.bytes(length);
        // ASSERT ends the test at the first difference, since a broken hash would otherwise report
        // nearly every message.
        ASSERT_EQ(toHex(hashOf(algorithm, message)), toHex(reference::hash(algorithm, message)))
            << algorithmName(algorithm) << ", length " << length << ", round " << round;
      }
    }
  }
}

TEST(HashTest, WritesExactlyTheDigestSize) {
  for (int algorithm : allAlgorithms) {
    // 16 bytes more than the longest digest, filled with a pattern, so that a write past the end
    // shows for SHA-512 too.
    uint8_t out[80];
    std::memset(out, 0xA5, sizeof out);
    const Bytes message = fromText("abc");
    hashMessage(algorithm, message.data(), message.size(), out);
    const size_t d = size_t(digestSize(algorithm));
    EXPECT_EQ(toHex(out, d), toHex(reference::hash(algorithm, message)))
        << algorithmName(algorithm);
    for (size_t i = d; i < sizeof out; ++i)
      EXPECT_EQ(out[i], 0xA5) << algorithmName(algorithm) << ", byte " << i;
  }
}

// The digest may be written over the message it is made from, so the code must have read the whole
// message before it stores the first byte of the result. A length equal to the digest size with
// shift 0 makes the two areas the same.
TEST(HashTest, DigestMayOverlapMessage) {
  ByteSource source(77);
  for (int algorithm : allAlgorithms) {
    const size_t d = size_t(digestSize(algorithm));
    for (size_t length : {size_t(0), size_t(3), d, size_t(100), limitOf(algorithm)}) {
      for (size_t shift : {size_t(0), size_t(1), size_t(7)}) {
        SCOPED_TRACE(std::string(algorithmName(algorithm)) + ", length " + std::to_string(length) +
                     ", digest at message + " + std::to_string(shift));
        Bytes buffer = source.bytes(300);
        // Copied before the call, since the digest overwrites the buffer and the reference needs
        // the message as it was.
        const Bytes message(buffer.begin(), buffer.begin() + long(length));
        const Bytes expected = reference::hash(algorithm, message);
        hashMessage(algorithm, buffer.data(), length, buffer.data() + shift);
        EXPECT_EQ(toHex(buffer.data() + shift, d), toHex(expected));
      }
    }
  }
}

TEST(HashTest, BlockFunctionsCompressOnePaddedBlock) {
  // "abc" prepared by hand into one block: the block functions alone give the digests.
  uint8_t block[128] = {'a', 'b', 'c', 0x80};
  // The length is counted in bits and stored with its highest byte first, so the 3 bytes of "abc"
  // put 24 in the last byte of the block.
  block[63] = 24;
  uint32_t state1[5] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u, 0xc3d2e1f0u};
  sha1Block(state1, block);
  // The first and last words of the SHA-1 digest of "abc" in knownDigests. They are compared as
  // numbers, so the byte order of the output plays no part here.
  EXPECT_EQ(state1[0], 0xa9993e36u);
  EXPECT_EQ(state1[4], 0x9cd0d89du);

  uint32_t state256[8];
  // The high words of the SHA-512 values, at the even places, are the starting values of SHA-256.
  for (int i = 0; i < 8; ++i) state256[i] = sha512InitialValues[2 * i];
  sha256Block(state256, block);
  EXPECT_EQ(state256[0], 0xba7816bfu);
  EXPECT_EQ(state256[7], 0xf20015adu);

  // The SHA-512 block is twice as long, so its length ends at byte 127. The 24 left at 63 would
  // now lie inside the padding, which must be zero, and would change the digest.
  block[63] = 0;
  block[127] = 24;
  uint64_t state512[8];
  for (int i = 0; i < 8; ++i)
    state512[i] = (uint64_t(sha512InitialValues[2 * i]) << 32) | sha512InitialValues[2 * i + 1];
  // The two words of each starting value were joined with the high one on top, as the block
  // function works on 64-bit state.
  sha512Block(state512, block);
  EXPECT_EQ(state512[0], 0xddaf35a193617abaull);
  EXPECT_EQ(state512[7], 0x2a9ac94fa54ca49full);
}

// Outside the interface: debug builds stop on an assertion; other builds write a zero digest of
// digestSize(algorithm) bytes and nothing more.
#ifdef NDEBUG
TEST(HashTest, OutOfRangeGivesZeroDigest) {
  // 300 bytes are really there, more than any length passed below, so even code that read a
  // message over the limit would stay within the buffer.
  const Bytes longMessage(300, 'x');
  uint8_t out[80];
  for (int algorithm : allAlgorithms) {
    std::memset(out, 0xA5, sizeof out);
    hashMessage(algorithm, longMessage.data(), limitOf(algorithm) + 1, out);
    const size_t d = size_t(digestSize(algorithm));
    for (size_t i = 0; i < sizeof out; ++i)
      EXPECT_EQ(out[i], i < d ? 0 : 0xA5) << algorithmName(algorithm) << ", byte " << i;
  }
  std::memset(out, 0xA5, sizeof out);
  // Here the length is fine and only the algorithm is unknown. The zeros fill the 64 bytes that
  // digestSize gives for it.
  hashMessage(7, longMessage.data(), 3, out);
  for (size_t i = 0; i < sizeof out; ++i) EXPECT_EQ(out[i], i < 64 ? 0 : 0xA5) << "byte " << i;
}
#else
TEST(HashDeathTest, OutOfRangeAsserts) {
  // In this style googletest starts the test program anew for each death check instead of going on
  // in a forked copy, which stays reliable if other threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes longMessage(300, 'x');
  uint8_t out[64];
  // 248 is one more than the limit, as 240 is for SHA-512. The last argument must be found in what
  // the dying process prints, so the wording of the assertions is part of this test.
  EXPECT_DEATH(hashMessage(SHA1, longMessage.data(), 248, out), "longer");
  EXPECT_DEATH(hashMessage(SHA256, longMessage.data(), 248, out), "longer");
  EXPECT_DEATH(hashMessage(SHA512, longMessage.data(), 240, out), "longer");
  EXPECT_DEATH(hashMessage(7, longMessage.data(), 3, out), "unknown algorithm");
}
#endif
