// The code of an entry at a fixed time, as the code window and kavrin-cli code both take it:
// the digits with their leading zeros and the seconds the code stays valid. Time is a parameter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "otp/hash.h"
#include "otp/totp.h"
#include "vectors/rfc6238.h"

namespace {

struct Key {
  int algorithm;
  const char *secret;
};

TotpCode codeOf(const Key &key, int digits, uint32_t interval, uint32_t now) {
  return totpAt(key.algorithm, reinterpret_cast<const uint8_t *>(key.secret), strlen(key.secret),
                digits, interval, now);
}

const Key sha1Key = {SHA1, rfc6238::sha1Seed};

TEST(Totp, Rfc6238Vectors) {
  for (const rfc6238::Row &row : rfc6238::rows) {
    const struct {
      Key key;
      const char *code;
    } cases[] = {{{SHA1, rfc6238::sha1Seed}, row.sha1},
                 {{SHA256, rfc6238::sha256Seed}, row.sha256},
                 {{SHA512, rfc6238::sha512Seed}, row.sha512}};
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "time " << row.time << ", " << algorithmName(c.key.algorithm));
      EXPECT_STREQ(c.code, codeOf(c.key, 8, 30, row.time).text);
    }
  }
}

// Leading zeros are part of the code.
TEST(Totp, SixSevenAndEightDigitsWithTheirLeadingZeros) {
  const struct {
    int digits;
    const char *code;
  } cases[] = {{6, "081804"}, {7, "7081804"}, {8, "07081804"}};
  for (const auto &c : cases)
    EXPECT_STREQ(c.code, codeOf(sha1Key, c.digits, 30, 1111111109).text) << c.digits << " digits";
}

TEST(Totp, CountsDownFromTheIntervalToOne) {
  const struct {
    uint32_t interval;
    uint32_t now;
    uint32_t remaining;
  } cases[] = {
      {30, 1111111110, 30},  // a multiple of the interval: a whole interval remains
      {30, 1111111104, 6},  {30, 1111111105, 5}, {30, 1111111109, 1}, {60, 1111111069, 11},
      {60, 1111111070, 10}, {6, 1111111108, 2},  {6, 1111111109, 1},  {5, 1111111109, 1},
      {1, 1111111109, 1},   {86400, 86399, 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.remaining, codeOf(sha1Key, 6, c.interval, c.now).remaining)
        << "interval " << c.interval << ", time " << c.now;
}

TEST(Totp, NeverZeroSecondsAndTheCodeChangesWithTheInterval) {
  for (uint32_t interval : {1u, 5u, 6u, 30u, 60u, 86400u}) {
    for (uint32_t now = 4294967295u - 200; now != 0; now++) {
      const TotpCode code = codeOf(sha1Key, 6, interval, now);
      ASSERT_GE(code.remaining, 1u) << interval << " " << now;
      ASSERT_LE(code.remaining, interval) << interval << " " << now;
    }
  }
  const TotpCode last = codeOf(sha1Key, 8, 30, 89), first = codeOf(sha1Key, 8, 30, 90);
  EXPECT_STRNE(last.text, first.text);
  EXPECT_EQ(1u, last.remaining);
  EXPECT_EQ(30u, first.remaining);
}

// The next code is the code at the first second of the following step, whatever second of
// the current step asks, and waits exactly the seconds left in that step.
TEST(Totp, TheNextCodeIsTheCodeWhereTheNextStepBegins) {
  for (uint32_t interval : {1u, 6u, 30u, 60u, 86400u}) {
    for (uint32_t now : {0u, 59u, 1111111109u, 1111111110u, 2000000000u, 4294967295u - 86400u}) {
      const TotpCode next =
          totpNextAt(sha1Key.algorithm, reinterpret_cast<const uint8_t *>(sha1Key.secret),
                     strlen(sha1Key.secret), 8, interval, now);
      const TotpCode current = codeOf(sha1Key, 8, interval, now);
      const TotpCode later = codeOf(sha1Key, 8, interval, now + current.remaining);
      EXPECT_STREQ(later.text, next.text) << interval << " " << now;
      EXPECT_EQ(current.remaining, next.remaining) << interval << " " << now;
      EXPECT_EQ(interval, later.remaining) << "the next step begins there";
    }
  }
  // RFC 6238's vectors: the step after 1111111108 s's is the one that holds 1111111111 s.
  const TotpCode next = totpNextAt(SHA1, reinterpret_cast<const uint8_t *>(rfc6238::sha1Seed),
                                   strlen(rfc6238::sha1Seed), 8, 30, 1111111108);
  EXPECT_STREQ("14050471", next.text);  // the vector at 1111111111 s
}

}  // namespace
