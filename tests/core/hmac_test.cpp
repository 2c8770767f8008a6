// HMAC (RFC 2104) against RFC 2202, RFC 4231 and OpenSSL.
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/otp_test_support.h"
#include "otp/hash.h"
#include "otp/hmac.h"

using namespace otptest;

namespace {

// The longest message hmac takes: one block and the message together may fill at most 192 bytes.
// Blocks of 64 bytes (SHA1, SHA256) leave 128 for the message, and SHA512's block of 128 leaves
// 64. One byte more is out of range, as the tests at the end check.
size_t messageLimitOf(int algorithm) { return 192 - size_t(blockSize(algorithm)); }

// The result buffer is separate from key and message, so this helper never exercises overlap; the
// tests of shared buffers call hmac directly.
Bytes hmacOf(int algorithm, const Bytes &key, const Bytes &message) {
  Bytes mac(size_t(digestSize(algorithm)));
  hmac(algorithm, key.data(), key.size(), message.data(), message.size(), mac.data());
  return mac;
}

// One published vector, run through hmacOf with the named algorithm.
struct HmacCase {
  const char *name;
  int algorithm;
  Bytes key;
  Bytes message;
  const char *mac;  // hex; a shorter value is compared with the start of the MAC
};

// The parentheses matter: in braces, count and byte would be taken as a list of elements instead
// of a length and a fill.
Bytes repeated(uint8_t byte, size_t count) { return Bytes(count, byte); }

// Both ends are included: 0x01 to 0x19 gives 25 bytes. The counter is an int because a uint8_t
// would wrap after 255 and never pass a last of 0xff.
Bytes counting(uint8_t first, uint8_t last) {
  Bytes bytes;
  for (int b = first; b <= last; ++b) bytes.push_back(uint8_t(b));
  return bytes;
}

// The keys here have at most 25 bytes. The later cases of both RFCs use keys longer than a block,
// which hmac does not accept, so they cannot be added to this list.
std::vector<HmacCase> publishedCases() {
  const Bytes hiThere = fromText("Hi There");
  const Bytes jefe = fromText("Jefe");
  const Bytes whatDoYa = fromText("what do ya want for nothing?");
  const Bytes truncation = fromText("Test With Truncation");
  return {
      // RFC 2202 section 3, HMAC-SHA-1 test cases 1 to 5.
      {"RFC 2202 case 1", SHA1, repeated(0x0b, 20), hiThere,
       "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"RFC 2202 case 2", SHA1, jefe, whatDoYa, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {"RFC 2202 case 3", SHA1, repeated(0xaa, 20), repeated(0xdd, 50),
       "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {"RFC 2202 case 4", SHA1, counting(0x01, 0x19), repeated(0xcd, 50),
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {"RFC 2202 case 5", SHA1, repeated(0x0c, 20), truncation,
       "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      // RFC 4231 section 4, test cases 1 to 5 (case 5 published truncated to 128 bits).
      {"RFC 4231 case 1", SHA256, repeated(0x0b, 20), hiThere,
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"RFC 4231 case 1", SHA512, repeated(0x0b, 20), hiThere,
       "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
       "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
      {"RFC 4231 case 2", SHA256, jefe, whatDoYa,
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"RFC 4231 case 2", SHA512, jefe, whatDoYa,
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
       "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
      {"RFC 4231 case 3", SHA256, repeated(0xaa, 20), repeated(0xdd, 50),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"RFC 4231 case 3", SHA512, repeated(0xaa, 20), repeated(0xdd, 50),
       "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39"
       "bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"},
      {"RFC 4231 case 4", SHA256, counting(0x01, 0x19), repeated(0xcd, 50),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"RFC 4231 case 4", SHA512, counting(0x01, 0x19), repeated(0xcd, 50),
       "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3db"
       "a91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd"},
      {"RFC 4231 case 5", SHA256, repeated(0x0c, 20), truncation,
       "a3b6167473100ee06e0c796c2955552b"},
      {"RFC 4231 case 5", SHA512, repeated(0x0c, 20), truncation,
       "415fad6271580a531d4179bc891d87a6"},
  };
}

}  // namespace

TEST(HmacTest, PublishedVectors) {
  for (const HmacCase &c : publishedCases()) {
    SCOPED_TRACE(std::string(c.name) + ", " + algorithmName(c.algorithm));
    const std::string expected = c.mac;
    const std::string ours = toHex(hmacOf(c.algorithm, c.key, c.message));
    // Cutting our MAC to the published length lets one comparison serve whole and truncated
    // values: RFC 4231 case 5 gives 32 hex digits, checked against the first 32 of 64 for SHA256
    // and of 128 for SHA512.
    EXPECT_EQ(ours.substr(0, expected.size()), expected);
    if (expected.size() < ours.size()) {  // the truncated case: the rest agrees with OpenSSL
      EXPECT_EQ(ours, toHex(reference::hmac(c.algorithm, c.key, c.message)));
    }
  }
}

// HMAC hashes a key only when it is longer than a block, so a key of exactly 64 or 128 bytes is
// the boundary: hashing it, or padding it wrongly, would give another MAC. It is also the longest
// key hmac takes.
TEST(HmacTest, KeyOfExactlyOneBlockIsUsedWithoutHashing) {
  ByteSource source(64);
  for (int algorithm : allAlgorithms) {
    const Bytes key = source.bytes(size_t(blockSize(algorithm)));
    const Bytes message = fromText("key of exactly one block");
    EXPECT_EQ(toHex(hmacOf(algorithm, key, message)),
              toHex(reference::hmac(algorithm, key, message)))
        << algorithmName(algorithm);
  }
}

TEST(HmacTest, KeysAndMessagesWithZeroBytes) {
  for (int algorithm : allAlgorithms) {
    SCOPED_TRACE(algorithmName(algorithm));
    const Bytes zeros8(8, 0);
    // Zero bytes are data, and only the length ends a key: code that stopped at a zero would read
    // {0, 'k', 0} as empty. HMAC pads short keys with zeros, so the empty key, the single zero and
    // the twenty zeros must all give the same MAC.
    for (const Bytes &key : {Bytes{}, Bytes{0}, Bytes{0, 'k', 0}, Bytes(20, 0)}) {
      EXPECT_EQ(toHex(hmacOf(algorithm, key, zeros8)),
                toHex(reference::hmac(algorithm, key, zeros8)));
      // With both key and message empty, the pointers passed may be null, as data() of an empty
      // vector may be.
      EXPECT_EQ(toHex(hmacOf(algorithm, key, Bytes{})),
                toHex(reference::hmac(algorithm, key, Bytes{})));
    }
  }
}

TEST(HmacTest, EveryKeyLengthWithMessagesAcrossTheRangeAgainstOpenSsl) {
  ByteSource source(0x484d4143);
  for (int algorithm : allAlgorithms) {
    const size_t b = size_t(blockSize(algorithm));
    // Both loops include their upper limit, so the last pair fills the 192 bytes exactly. Each
    // algorithm gets 8385 pairs: 65 key lengths by 129 message lengths, or 129 by 65 for SHA512.
    for (size_t keyLength = 0; keyLength <= b; ++keyLength) {
      for (size_t messageLength = 0; messageLength <= messageLimitOf(algorithm); ++messageLength) {
        const Bytes key = source.bytes(keyLength);
        const Bytes message = source.bytes(messageLength);
        // ASSERT ends the test at the first mismatch; EXPECT could print thousands of failures for
        // one fault.
        ASSERT_EQ(toHex(hmacOf(algorithm, key, message)),
                  toHex(reference::hmac(algorithm, key, message)))
            << algorithmName(algorithm) << ", key length " << keyLength << ", message length "
            << messageLength;
      }
    }
  }
}

TEST(HmacTest, WritesExactlyTheDigestSize) {
  for (int algorithm : allAlgorithms) {
    // Larger than the longest digest, 64 bytes, so at least 16 filler bytes lie behind the MAC to
    // show a write too far.
    uint8_t out[80];
    std::memset(out, 0xA5, sizeof out);
    const Bytes key = fromText("Jefe");
    const Bytes message = fromText("what do ya want for nothing?");
    hmac(algorithm, key.data(), key.size(), message.data(), message.size(), out);
    const size_t d = size_t(digestSize(algorithm));
    EXPECT_EQ(toHex(out, d), toHex(reference::hmac(algorithm, key, message)))
        << algorithmName(algorithm);
    for (size_t i = d; i < sizeof out; ++i)
      EXPECT_EQ(out[i], 0xA5) << algorithmName(algorithm) << ", byte " << i;
  }
}

TEST(HmacTest, MacMayBeTheMessage) {
  ByteSource source(2104);
  for (int algorithm : allAlgorithms) {
    const size_t d = size_t(digestSize(algorithm));
    // Lengths 0 and 8 make the MAC run past the message's end, d covers it exactly, and the limit
    // leaves part of the message behind the MAC.
    for (size_t messageLength : {size_t(0), size_t(8), d, messageLimitOf(algorithm)}) {
      SCOPED_TRACE(std::string(algorithmName(algorithm)) + ", message length " +
                   std::to_string(messageLength));
      const Bytes key = source.bytes(20);
      Bytes buffer = source.bytes(200);
      // The copy and the expected MAC must come before the call, since hmac overwrites the start
      // of buffer.
      const Bytes message(buffer.begin(), buffer.begin() + long(messageLength));
      const Bytes expected = reference::hmac(algorithm, key, message);
      hmac(algorithm, key.data(), key.size(), buffer.data(), messageLength, buffer.data());
      EXPECT_EQ(toHex(buffer.data(), d), toHex(expected));
    }
    // PBKDF2's use: each value computed in place from the previous one.
    const Bytes key = fromText("password");
    // For SHA512 the value has 64 bytes, exactly the longest message allowed. A wrong round feeds
    // the next one, so comparing after the fifth is enough.
    Bytes value = source.bytes(d);
    Bytes expected = value;
    for (int i = 0; i < 5; ++i) {
      expected = reference::hmac(algorithm, key, expected);
      hmac(algorithm, key.data(), key.size(), value.data(), value.size(), value.data());
    }
    EXPECT_EQ(toHex(value), toHex(expected)) << algorithmName(algorithm);
  }
}

// HMAC needs the key twice, for the inner and the outer hash. An implementation that stored the
// inner digest in mac before it was done with the key would fail here.
TEST(HmacTest, MacMayBeTheKey) {
  ByteSource source(2202);
  for (int algorithm : allAlgorithms) {
    const size_t d = size_t(digestSize(algorithm));
    for (size_t keyLength : {size_t(0), size_t(1), d, size_t(blockSize(algorithm))}) {
      SCOPED_TRACE(std::string(algorithmName(algorithm)) + ", key length " +
                   std::to_string(keyLength));
      const Bytes message = source.bytes(32);
      Bytes buffer = source.bytes(200);
      const Bytes key(buffer.begin(), buffer.begin() + long(keyLength));
      const Bytes expected = reference::hmac(algorithm, key, message);
      hmac(algorithm, buffer.data(), keyLength, message.data(), message.size(), buffer.data());
      EXPECT_EQ(toHex(buffer.data(), d), toHex(expected));
    }
  }
}

TEST(HmacTest, MacMayPartlyOverlapKeyAndMessage) {
  // Key, message and mac all in one buffer, each overlapping the next.
  ByteSource source(4231);
  for (int algorithm : allAlgorithms) {
    Bytes buffer = source.bytes(200);
    const Bytes key(buffer.begin() + 10, buffer.begin() + 40);
    const Bytes message(buffer.begin() + 30, buffer.begin() + 60);
    const Bytes expected = reference::hmac(algorithm, key, message);
    // Key is bytes 10 to 39, message 30 to 59, and the MAC starts at 20. SHA1's MAC ends at 39,
    // over the key's last 20 bytes and the message's first 10; SHA512's ends at 83 and covers the
    // whole message.
    hmac(algorithm, buffer.data() + 10, 30, buffer.data() + 30, 30, buffer.data() + 20);
    EXPECT_EQ(toHex(buffer.data() + 20, size_t(digestSize(algorithm))), toHex(expected))
        << algorithmName(algorithm);
  }
}

// Outside the interface: debug builds stop on an assertion; other builds write a zero MAC.
#ifdef NDEBUG
TEST(HmacTest, OutOfRangeGivesZeroMac) {
  // Longer than any length passed below, so even a call that did read its input would stay inside
  // the buffer.
  const Bytes big(300, 'k');
  for (int algorithm : allAlgorithms) {
    const size_t b = size_t(blockSize(algorithm));
    const Bytes zero(size_t(digestSize(algorithm)), 0);
    Bytes mac(zero.size(), 0xA5);
    hmac(algorithm, big.data(), b + 1, big.data(), 8, mac.data());
    EXPECT_EQ(mac, zero) << algorithmName(algorithm) << ": key longer than one block";
    // The call before left zeros; without the new filler this check would pass even if hmac wrote
    // nothing.
    std::fill(mac.begin(), mac.end(), 0xA5);
    hmac(algorithm, big.data(), 20, big.data(), 192 - b + 1, mac.data());
    EXPECT_EQ(mac, zero) << algorithmName(algorithm) << ": message too long";
  }
  // An unknown algorithm has no digest size of its own; the test expects all 64 bytes, the longest
  // digest, to be zeroed.
  Bytes mac(64, 0xA5);
  hmac(7, big.data(), 20, big.data(), 8, mac.data());
  EXPECT_EQ(mac, Bytes(64, 0));
}
#else
TEST(HmacDeathTest, OutOfRangeAsserts) {
  // The threadsafe style runs each death test in a freshly started process instead of only forking
  // this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes big(300, 'k');
  uint8_t mac[64];
  // Each call breaks a single limit by the smallest step, and the text must match the assertion's
  // output, so a stop for another reason does not count. The lengths 65 and 129 are one past a
  // block, and 129 and 65 one past the message limit.
  EXPECT_DEATH(hmac(SHA1, big.data(), 65, big.data(), 8, mac), "key longer");
  EXPECT_DEATH(hmac(SHA512, big.data(), 129, big.data(), 8, mac), "key longer");
  EXPECT_DEATH(hmac(SHA256, big.data(), 20, big.data(), 129, mac), "message longer");
  EXPECT_DEATH(hmac(SHA512, big.data(), 20, big.data(), 65, mac), "message longer");
  EXPECT_DEATH(hmac(3, big.data(), 20, big.data(), 8, mac), "unknown algorithm");
}
#endif
