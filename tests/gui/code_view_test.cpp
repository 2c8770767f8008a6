// What the code window shows for an entry at a fixed time: the code in two groups, the countdown
// and its colour. No window is opened; time is a parameter. The code and the seconds themselves
// are totpAt's, tested in the core (totp_test).
#include <gtest/gtest.h>

#include <cstring>

#include "otp/hash.h"
#include "otp/totp.h"
#include "gui/support/gui_test_main.h"
#include "ui/code_window.h"
#include "vectors/rfc6238.h"

static Entry entryOf(int algorithm, const char *key, int digits, int interval) {
  Entry entry{};
  strcpy(entry.name, "test");
  entry.secretLength = static_cast<int32_t>(strlen(key));
  memcpy(entry.secret, key, static_cast<size_t>(entry.secretLength));
  entry.algorithm = algorithm;
  entry.digits = digits;
  entry.interval = interval;
  return entry;
}

using rfc6238::sha1Seed;
using rfc6238::sha256Seed;
using rfc6238::sha512Seed;

TEST(CodeView, ShowsTheRfc6238VectorsInTwoGroupsOfFour) {
  for (const rfc6238::Row &row : rfc6238::rows) {
    const struct {
      int algorithm;
      const char *key;
      const char *code;
    } cases[] = {{SHA1, sha1Seed, row.sha1},
                 {SHA256, sha256Seed, row.sha256},
                 {SHA512, sha512Seed, row.sha512}};
    for (const auto &c : cases) {
      CodeView view;
      computeCodeView(entryOf(c.algorithm, c.key, 8, 30), row.time, &view);
      SCOPED_TRACE(testing::Message() << "time " << row.time << ", " << algorithmName(c.algorithm));
      EXPECT_STREQ(view.codeText, c.code);
      const std::string grouped = std::string(c.code, 4) + " " + (c.code + 4);
      EXPECT_STREQ(view.codeRow, grouped.c_str());
    }
  }
}

// The split counts leading zeros as characters, and the longer group comes first.
TEST(CodeView, SplitsSixSevenAndEightDigitsWithTheirLeadingZeros) {
  const struct {
    int digits;
    const char *code;
    const char *row;
  } cases[] = {
      {6, "081804", "081 804"},
      {7, "7081804", "7081 804"},
      {8, "07081804", "0708 1804"},
  };
  for (const auto &c : cases) {
    CodeView view;
    computeCodeView(entryOf(SHA1, sha1Seed, c.digits, 30), 1111111109, &view);
    EXPECT_STREQ(view.codeText, c.code) << c.digits << " digits";
    EXPECT_STREQ(view.codeRow, c.row) << c.digits << " digits";
  }
}

TEST(CodeView, CountsDownAndTurnsRedInTheLastSixthOfTheInterval) {
  constexpr LONG text = SYSCLR_WINDOWSTATICTEXT, red = SYSCLR_ALERTTEXT;  // the palette's
  const struct {
    int interval;
    uint32_t now;
    uint32_t remaining;
    LONG colour;
  } cases[] = {
      {30, 1111111110, 30, text},  // a multiple of the interval: a whole interval remains
      {30, 1111111104, 6, text},  {30, 1111111105, 5, red},  {30, 1111111109, 1, red},
      {60, 1111111069, 11, text}, {60, 1111111070, 10, red}, {6, 1111111108, 2, text},
      {6, 1111111109, 1, red},    {5, 1111111109, 1, text},  // intervals of 1 to 5 s never turn red
      {1, 1111111109, 1, text},   {86400, 86399, 1, red},
  };
  for (const auto &c : cases) {
    CodeView view;
    computeCodeView(entryOf(SHA1, sha1Seed, 6, c.interval), c.now, &view);
    SCOPED_TRACE(testing::Message() << "interval " << c.interval << ", time " << c.now);
    EXPECT_EQ(view.remaining, c.remaining);
    EXPECT_EQ(view.colour, c.colour);
    EXPECT_EQ(std::string(view.remainingRow), std::to_string(c.remaining) + " s remaining");
  }
}

// The window shows what kavrin-cli code prints for the same entry and time.
TEST(CodeView, ShowsTheCodeAndSecondsOfTotpAt) {
  for (int interval : {1, 5, 6, 30, 60, 86400}) {
    const Entry entry = entryOf(SHA1, sha1Seed, 6, interval);
    for (uint32_t now = 4294967295u - 200; now != 0; now++) {
      CodeView view;
      computeCodeView(entry, now, &view);
      const TotpCode code = totpAt(SHA1, entry.secret, size_t(entry.secretLength), 6,
                                   uint32_t(interval), now);
      ASSERT_EQ(view.remaining, code.remaining) << interval << " " << now;
      ASSERT_STREQ(view.codeText, code.text) << interval << " " << now;
    }
  }
}

// The next code is the following step's, in the same groups, and shown only in the red part.
TEST(CodeView, ShowsTheNextCodeInTheRedPartOnly) {
  const struct {
    int digits;
    uint32_t now;
    const char *next;  // the step's after now, as the RFC vectors give it at 1111111111 s
    const char *row;   // empty: not shown
  } cases[] = {
      {8, 1111111109, "14050471", "next 1405 0471"},
      {7, 1111111105, "4050471", "next 4050 471"},
      {6, 1111111109, "050471", "next 050 471"},
      {8, 1111111104, "14050471", ""},  // 6 s left: not yet red
  };
  for (const auto &c : cases) {
    CodeView view;
    computeCodeView(entryOf(SHA1, sha1Seed, c.digits, 30), c.now, &view);
    SCOPED_TRACE(testing::Message() << c.digits << " digits at " << c.now);
    EXPECT_STREQ(view.nextText, c.next);
    EXPECT_STREQ(view.nextRow, c.row);
    EXPECT_EQ(view.showsNext, c.row[0] != '\0');
  }
}
