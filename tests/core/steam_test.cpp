// Steam's five-character codes, against an implementation of their own written in Python here
// (its hmac module and the published alphabet), at step boundaries and ordinary times.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/otp_test_support.h"
#include "otp/code.h"
#include "otp/totp.h"

using namespace otptest;

namespace {

// HMAC-SHA1 of the 30-second step, dynamic truncation to 31 bits, then five letters of the
// alphabet, each the number modulo 26, least significant first.
constexpr char steamInPython[] =
    "import hmac, hashlib, struct, sys\n"
    "key = bytes.fromhex(sys.argv[1])\n"
    "for t in sys.argv[2:]:\n"
    "    mac = hmac.new(key, struct.pack('>Q', int(t) // 30), hashlib.sha1).digest()\n"
    "    o = mac[19] & 15\n"
    "    v = struct.unpack('>I', mac[o:o + 4])[0] & 0x7fffffff\n"
    "    code = ''\n"
    "    for _ in range(5):\n"
    "        code += '23456789BCDFGHJKMNPQRTVWXY'[v % 26]\n"
    "        v //= 26\n"
    "    print(code)\n";

std::vector<std::string> pythonCodes(const Bytes &secret, const std::vector<uint32_t> &times) {
  std::string command = "python3 -c \"$KAVRIN_STEAM\" " + toHex(secret);
  for (uint32_t t : times) command += " " + std::to_string(t);
  setenv("KAVRIN_STEAM", steamInPython, 1);
  std::vector<std::string> codes;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char line[64];
    while (std::fgets(line, sizeof line, pipe)) codes.emplace_back(line, strcspn(line, "\n"));
    pclose(pipe);
  }
  return codes;
}

TEST(SteamTest, CodesAgreeWithAnImplementationInPython) {
  ByteSource source(5);
  const std::vector<uint32_t> times = {0u,          29u,         30u,         1111111109u,
                                       1234567890u, 1700000000u, 2000000000u, 4294967295u};
  for (size_t length : {10u, 20u, 32u}) {
    const Bytes secret = source.bytes(length);
    const std::vector<std::string> expected = pythonCodes(secret, times);
    ASSERT_EQ(times.size(), expected.size()) << "python3 gave no codes";
    for (size_t i = 0; i < times.size(); i++) {
      const TotpCode code =
          totpAt(STEAM, secret.data(), secret.size(), steamDigits, steamInterval, times[i]);
      EXPECT_EQ(expected[i], code.text) << "at " << times[i];
      EXPECT_EQ(30u - times[i] % 30u, code.remaining);
      // The next code is the one of the step after.
      if (i + 1 < times.size() && times[i] / 30u + 1u == times[i + 1] / 30u) {
        const TotpCode next =
            totpNextAt(STEAM, secret.data(), secret.size(), steamDigits, steamInterval, times[i]);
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
