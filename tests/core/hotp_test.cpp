// The HOTP value (RFC 4226) and its TOTP use (RFC 6238), against the published tables,
// an OpenSSL-based reference and, when installed, oathtool.
#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/otp_test_support.h"
#include "otp/base32.h"
#include "otp/hash.h"
#include "otp/hotp.h"
#include "vectors/rfc6238.h"

using namespace otptest;

namespace {

Bytes rfcSeed(int algorithm) {
  return fromText(algorithm == SHA1     ? rfc6238::sha1Seed
                  : algorithm == SHA256 ? rfc6238::sha256Seed
                                        : rfc6238::sha512Seed);
}

uint32_t hotpOf(int algorithm, const Bytes &secret, int digits, uint64_t counter) {
  return hotpValue(algorithm, secret.data(), secret.size(), digits, counter);
}

// The counter block and dynamic truncation of RFC 4226 section 5.3 over OpenSSL's HMAC, without
// the reduction: a number below 2^31.
uint32_t referenceTruncated(int algorithm, const Bytes &secret, uint64_t counter) {
  Bytes block(8);
  for (int i = 7; i >= 0; --i, counter >>= 8) block[size_t(i)] = uint8_t(counter);
  const Bytes h = reference::hmac(algorithm, secret, block);
  const int o = h.back() & 0x0f;
  return (uint32_t(h[size_t(o)] & 0x7f) << 24) | (uint32_t(h[size_t(o) + 1]) << 16) |
         (uint32_t(h[size_t(o) + 2]) << 8) | uint32_t(h[size_t(o) + 3]);
}

}  // namespace

TEST(HotpTest, Rfc4226AppendixD) {
  const uint32_t expected[10] = {755224, 287082, 359152, 969429, 338314,
                                 254676, 287922, 162583, 399871, 520489};
  const Bytes secret = fromText("12345678901234567890");
  for (uint32_t counter = 0; counter < 10; ++counter)
    EXPECT_EQ(hotpOf(SHA1, secret, 6, counter), expected[counter]) << "counter " << counter;
}

TEST(HotpTest, Rfc6238AppendixB) {
  for (const rfc6238::Row &row : rfc6238::rows) {
    const struct {
      int algorithm;
      const char *code;
    } cases[] = {{SHA1, row.sha1}, {SHA256, row.sha256}, {SHA512, row.sha512}};
    for (const auto &c : cases)
      EXPECT_EQ(hotpOf(c.algorithm, rfcSeed(c.algorithm), 8, row.time / 30u), std::stoul(c.code))
          << algorithmName(c.algorithm) << " at " << row.time;
  }
}

// Counters whose block bytes show the byte order and every end of the 32-bit range: 0 hashes
// an all-zero block, 0xFFFFFFFF is the last interval of the 32-bit time range; then the upper
// half that an HOTP account's counter reaches, up to its last, 2^63 - 1.
TEST(HotpTest, CounterBlocksAgainstReference) {
  const uint64_t counters[] = {0u,          1u,          0xffu,       0x100u,
                               0x01020304u, 0x7fffffffu, 0x80000000u, 0xffffffffu,
                               0x100000000u, 0x0102030405060708u, 0x7fffffffffffffffu};
  for (int algorithm : allAlgorithms) {
    const Bytes secret = rfcSeed(algorithm);
    for (uint64_t counter : counters)
      for (int digits : {6, 7, 8}) {
        uint32_t modulus = digits == 6 ? 1000000u : digits == 7 ? 10000000u : 100000000u;
        EXPECT_EQ(hotpOf(algorithm, secret, digits, counter),
                  referenceTruncated(algorithm, secret, counter) % modulus)
            << algorithmName(algorithm) << ", counter " << counter << ", " << digits << " digits";
      }
  }
}

TEST(HotpTest, RandomSecretsCountersAndDigitsAgainstReference) {
  ByteSource source(4226);
  for (int algorithm : allAlgorithms) {
    for (size_t secretLength = 1; secretLength <= 64; ++secretLength) {
      const Bytes secret = source.bytes(secretLength);
      uint32_t counter = 0;
      for (int i = 0; i < 4; ++i) counter = (counter << 8) | source.byte();
      const uint32_t v = referenceTruncated(algorithm, secret, counter);
      uint32_t modulus = 1;
      for (int digits = 1; digits <= 9; ++digits) {
        modulus *= 10;
        ASSERT_EQ(hotpOf(algorithm, secret, digits, counter), v % modulus)
            << algorithmName(algorithm) << ", secret length " << secretLength << ", counter "
            << counter << ", digits " << digits;
      }
    }
  }
}

TEST(HotpTest, DigitsOutsideOneToNineGiveTheExactRemainder) {
  // Outside the interface: digits below 1 give v mod 1 = 0; 10 or more give v itself (v < 2^31).
  const Bytes secret = rfcSeed(SHA1);
  const uint32_t v = referenceTruncated(SHA1, secret, 12345);
  EXPECT_EQ(hotpOf(SHA1, secret, 0, 12345), 0u);
  EXPECT_EQ(hotpOf(SHA1, secret, -4, 12345), 0u);
  EXPECT_EQ(hotpOf(SHA1, secret, 10, 12345), v);
  EXPECT_EQ(hotpOf(SHA1, secret, 32, 12345), v);
  EXPECT_EQ(hotpOf(SHA1, secret, 1000, 12345), v);
}

namespace {

const char oathtoolPath[] = "/usr/bin/oathtool";

// A code as oathtool prints it: the value with its leading zeros, digits wide.
std::string shown(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*lu", digits, static_cast<unsigned long>(value));
  return text;
}

// Runs oathtool in TOTP mode with a base32 secret and returns its output line.
std::string oathtoolTotp(const char *mode, int digits, int interval, uint32_t time,
                         const std::string &secret) {
  const std::string command = std::string(oathtoolPath) + " --totp=" + mode + " -b -d " +
                              std::to_string(digits) + " -s " + std::to_string(interval) + " -N @" +
                              std::to_string(time) + " " + secret + " 2>&1";
  std::string output;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) output += line;
    pclose(pipe);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

std::string base32Of(const Bytes &bytes) {
  std::string text(size_t(base32TextSize(int(bytes.size()))), '\0');
  base32Encode(bytes.data(), int(bytes.size()), text.data());
  text.pop_back();
  return text;
}

}  // namespace

// An HOTP account's codes as oathtool's HOTP mode gives them, the counter's upper half included.
TEST(HotpTest, CountersAgreeWithOathtoolsHotpMode) {
  if (access(oathtoolPath, X_OK) != 0) GTEST_SKIP() << oathtoolPath << " is not installed";
  ByteSource source(4226);
  const Bytes secret = source.bytes(20);
  const uint64_t counters[] = {0u, 17u, 4294967295u, 4294967296u, 9223372036854775807u};
  for (uint64_t counter : counters)
    for (int digits : {6, 8}) {
      const std::string command = std::string(oathtoolPath) + " --hotp -b -d " +
                                  std::to_string(digits) + " -c " + std::to_string(counter) +
                                  " " + base32Of(secret) + " 2>&1";
      std::string output;
      if (FILE *pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) output += line;
        pclose(pipe);
      }
      while (!output.empty() && output.back() == '\n') output.pop_back();
      EXPECT_EQ(output, shown(hotpOf(SHA1, secret, digits, counter), digits))
          << "counter " << counter << ", " << digits << " digits";
    }
}

TEST(HotpTest, AgreesWithOathtool) {
  if (access(oathtoolPath, X_OK) != 0) GTEST_SKIP() << oathtoolPath << " is not installed";

  // The RFC 6238 row with a leading zero, then random secrets at a time outside the RFC table.
  EXPECT_EQ(oathtoolTotp("sha1", 8, 30, 1111111109u, "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"),
            shown(hotpOf(SHA1, rfcSeed(SHA1), 8, 1111111109u / 30u), 8));

  ByteSource source(6238);
  struct Call {
    const char *mode;
    int algorithm;
    size_t secretLength;
    int digits;
    int interval;
  };
  const Call calls[] = {
      {"sha1", SHA1, 10, 6, 30},
      {"sha256", SHA256, 32, 8, 30},
      {"sha512", SHA512, 64, 7, 60},
  };
  const uint32_t time = 1700000123u;
  for (const Call &call : calls) {
    const Bytes secret = source.bytes(call.secretLength);
    const uint32_t value =
        hotpOf(call.algorithm, secret, call.digits, time / uint32_t(call.interval));
    EXPECT_EQ(oathtoolTotp(call.mode, call.digits, call.interval, time, base32Of(secret)),
              shown(value, call.digits))
        << call.mode;
  }
}
