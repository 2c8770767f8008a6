// Steam's five-character codes, against an implementation of their own written in Python
// (code_kinds.h: its hmac module and the published alphabet), at step boundaries and ordinary
// times.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_kinds.h"
#include "core/otp_test_support.h"
#include "otp/base32.h"
#include "otp/code.h"
#include "otp/totp.h"

using namespace otptest;

namespace {

std::string base32Of(const Bytes &bytes) {
  std::string text(size_t(base32TextSize(int(bytes.size()))), '\0');
  base32Encode(bytes.data(), int(bytes.size()), text.data());
  text.pop_back();
  return text;
}

TEST(SteamTest, CodesAgreeWithAnImplementationInPython) {
  ByteSource source(5);
  const std::vector<long long> times = {0,          29,         30,         1111111109,
                                        1234567890, 1700000000, 2000000000, 4294967295};
  for (size_t length : {10u, 20u, 32u}) {
    const Bytes secret = source.bytes(length);
    const std::vector<std::string> expected = tooltest::pythonSteamCodes(base32Of(secret), times);
    ASSERT_EQ(times.size(), expected.size()) << "python3 gave no codes";
    for (size_t i = 0; i < times.size(); i++) {
      const uint32_t at = uint32_t(times[i]);
      const TotpCode code =
          totpAt(STEAM, secret.data(), secret.size(), steamDigits, steamInterval, at);
      EXPECT_EQ(expected[i], code.text) << "at " << at;
      EXPECT_EQ(30u - at % 30u, code.remaining);
      // The next code is the one of the step after.
      if (i + 1 < times.size() && times[i] / 30 + 1 == times[i + 1] / 30) {
        const TotpCode next =
            totpNextAt(STEAM, secret.data(), secret.size(), steamDigits, steamInterval, at);
        EXPECT_EQ(expected[i + 1], next.text);
      }
    }
  }
}

// Five characters, each of the alphabet, whatever the digits asked for: Steam's codes have
// their own length.
TEST(SteamTest, FiveCharactersOfTheAlphabetOnly) {
  ByteSource source(26);
  for (int i = 0; i < 200; i++) {
    const Bytes secret = source.bytes(20);
    char text[codeTextSize];
    codeTextAt(STEAM, secret.data(), secret.size(), 8, uint64_t(i) * 7919u, text);
    ASSERT_EQ(5u, strlen(text));
    for (int k = 0; k < 5; k++) ASSERT_NE(nullptr, strchr(steamAlphabet, text[k])) << text;
  }
  EXPECT_STREQ("STEAM", codeAlgorithmName(STEAM));
  EXPECT_STREQ("SHA256", codeAlgorithmName(SHA256));
}

}  // namespace
